// The current user's Run key, through the plain Win32 registry API. Free of Qt, and guarded
// without #pragma once, so each file compile-checks on its own with a Windows cross compiler.
#ifndef VELMO_CORE_PLATFORM_AUTO_LAUNCH_WINDOWS_RUN_KEY_H
#define VELMO_CORE_PLATFORM_AUTO_LAUNCH_WINDOWS_RUN_KEY_H

#include <string>

namespace velmo::core::windows {

inline constexpr const wchar_t* runKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value data that starts `executablePath`. Quoted, so a path with spaces ("C:\Program
// Files\...") cannot be taken for a shorter program path.
[[nodiscard]] inline std::wstring runKeyCommand(const std::wstring& executablePath) {
    return L"\"" + executablePath + L"\"";
}

// Writes `command` as the text value `name` under the current user's Run key, creating the key
// when it is missing. Returns 0 on success, otherwise the Win32 error code.
[[nodiscard]] long setRunValue(const std::wstring& name, const std::wstring& command);

}  // namespace velmo::core::windows

#endif  // VELMO_CORE_PLATFORM_AUTO_LAUNCH_WINDOWS_RUN_KEY_H
