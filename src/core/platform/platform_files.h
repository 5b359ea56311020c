// Files, folders and streams that each platform names or checks its own way: platform_windows.cpp
// or platform_linux.cpp answers.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmo::core {

// The folder for this program's logs and crash reports: %LOCALAPPDATA%\Velmo\logs on Windows,
// $XDG_STATE_HOME/velmo/logs (by default ~/.local/state/velmo/logs) on Linux.
[[nodiscard]] QString logFolder();

// Makes `folder` (and its missing parents) for files only this user may read: the log, the
// picture cache. On Linux a folder of 0700 (an existing one loses group's and others' access),
// refused when it is a link or another user's; on Windows the user's own AppData folders already
// are such, and it is only made. False with `error` set when it cannot be had.
[[nodiscard]] bool ensureUserFolder(const QString& folder, QString* error);

// The settings file `file` readable by this user alone: on Linux its folder 0700 and the file
// 0600; nothing on Windows, whose settings live in the user's own registry hive.
void makeSettingsPrivate(const QString& file);

// Whether anyone reads standard error: a terminal, a file or a pipe; not the null device, and not
// the nothing a window program on Windows starts with.
[[nodiscard]] bool standardErrorIsRead();

// `path` in the bytes that the C and system file functions take here: UTF-8 with backslashes on
// Windows, the local file-name encoding on Linux.
[[nodiscard]] QByteArray nativeFileName(const QString& path);

// Where Windows keeps msiexec.exe, as the system says and never as the environment says; its
// usual place when a launch for Windows is planned on another system.
[[nodiscard]] QString windowsSystemFolder();

}  // namespace velmo::core
