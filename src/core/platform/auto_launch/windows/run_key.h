// The current user's Run key, through the plain Win32 registry API. Free of Qt, so the windows
// test label builds it with MinGW and runs it under Wine.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmo::core::windows_platform {

inline constexpr const wchar_t* runKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Windows runs a Run value's command line only up to this many characters.
inline constexpr std::size_t maxRunCommandLength = 260;

// `argument` written so that CommandLineToArgvW (and every C runtime) reads it back unchanged:
// quoted when it is empty or holds white space or quotes, with backslashes doubled before a quote.
[[nodiscard]] std::wstring quoteArgument(const std::wstring& argument);

// The value data that starts `executablePath` with `arguments`. The path is always quoted, so a
// path with spaces ("C:\Program Files\...") cannot be taken for a shorter program path.
[[nodiscard]] std::wstring runKeyCommand(const std::wstring& executablePath,
                                         const std::vector<std::wstring>& arguments = {});

// Why `executablePath` cannot start at log-in, or nothing when it can: it must be a full path
// ("C:\..." or "\\server\..."), without quotes or control characters, and its command line must
// fit the Run value's limit.
[[nodiscard]] std::optional<std::string> unusableExecutablePath(
    const std::wstring& executablePath, const std::vector<std::wstring>& arguments = {});

// The value `name` under the Run key: its text in `command`, or an empty `command` when there is
// no such value. Returns 0, or the Win32 error code when it cannot be read (a value of another
// type included).
[[nodiscard]] long readRunValue(const std::wstring& name, std::optional<std::wstring>& command);

// Writes `command` as the text value `name` under the Run key, creating the key when it is
// missing. Returns 0 on success, otherwise the Win32 error code.
[[nodiscard]] long setRunValue(const std::wstring& name, const std::wstring& command);

// Removes the value `name`; a value that is not there counts as removed. Returns 0 or the Win32
// error code.
[[nodiscard]] long removeRunValue(const std::wstring& name);

}  // namespace velmo::core::windows_platform
