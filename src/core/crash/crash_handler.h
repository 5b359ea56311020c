// The last words of a crashing program: a report in the log folder, written by code that
// allocates nothing and takes no lock, since the heap or a lock may be what broke. Free of Qt so
// that the Windows part builds with MinGW alone (tests/windows). crash_reports.h is the Qt side.
#pragma once

namespace velmo::core::crash {

// What a report file's name starts with: crash-<UTC time>-<process id>.txt (and .dmp on Windows).
inline constexpr const char* reportPrefix = "crash-";

// Installs the handler for fatal signals (Linux) or unhandled exceptions and aborts (Windows).
// `folder` (UTF-8, existing) receives the reports; `version` and `build` head them. Returns false
// when the folder's name is too long to keep. Calling it again replaces the earlier settings.
bool install(const char* folder, const char* version, const char* build);

// Keeps `text` (a fatal message, cut short) for the report of the crash that follows it. On
// Windows, where Qt ends a fatal error without an exception the handler could see, the report is
// written here and now.
void noteFatalMessage(const char* text);

}  // namespace velmo::core::crash
