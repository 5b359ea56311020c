// Win32: an installer held open from its check to its start, so that nobody can change,
// replace or delete it meanwhile (others may only read it, as msiexec does), and the system
// folder that msiexec is started from.
#pragma once

#include <string>

namespace velmo::core::windows_platform {

// A handle of `path` shared for reading only; null when it cannot be opened.
[[nodiscard]] void* holdFile(const std::wstring& path);
// Reads from the start of the held file again, chunk by chunk; false when a read fails.
[[nodiscard]] bool readHeldFile(void* handle, void (*consume)(void* context, const char*, long),
                                void* context);
void releaseHeldFile(void* handle);
// Whether a process other than this one has the held file open, as the Restart Manager sees it.
[[nodiscard]] bool isHeldFileOpenElsewhere(void* handle);
// "C:\Windows\System32" as the system says, never as the environment says.
[[nodiscard]] std::wstring systemFolder();

}  // namespace velmo::core::windows_platform
