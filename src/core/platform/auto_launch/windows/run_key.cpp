#include "core/platform/auto_launch/windows/run_key.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace velmo::core::windows_platform {

namespace {

bool hasControlCharacter(const std::wstring& text) {
    for (const wchar_t c : text) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

bool isFullPath(const std::wstring& path) {
    const bool drive =
        path.size() >= 3 &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
    return drive || share;
}

// A value larger than this is not one we wrote; it is read as unreadable rather than in full.
constexpr DWORD maxValueBytes = 64 * 1024;

}  // namespace

std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are escapes: double them, then escape the quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, backslashes would escape it: double them.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring runKeyCommand(const std::wstring& executablePath,
                           const std::vector<std::wstring>& arguments) {
    // The program name is read up to the next quote, without escapes.
    std::wstring command = L"\"" + executablePath + L"\"";
    for (const auto& argument : arguments) {
        command += L' ';
        command += quoteArgument(argument);
    }
    return command;
}

std::optional<std::string> unusableExecutablePath(const std::wstring& executablePath,
                                                  const std::vector<std::wstring>& arguments) {
    if (!isFullPath(executablePath)) {
        return "the executable path is not a full path";
    }
    if (executablePath.find(L'"') != std::wstring::npos || hasControlCharacter(executablePath)) {
        return "the executable path holds a quote or a control character";
    }
    if (runKeyCommand(executablePath, arguments).size() > maxRunCommandLength) {
        return "the command is longer than the " + std::to_string(maxRunCommandLength) +
               " characters Windows runs at log-in";
    }
    return std::nullopt;
}

long readRunValue(const std::wstring& name, std::optional<std::wstring>& command) {
    command.reset();
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, runKeyPath, 0, KEY_QUERY_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    DWORD bytes = 0;
    status = RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status == ERROR_SUCCESS && bytes > maxValueBytes) {
        status = ERROR_MORE_DATA;
    }
    if (status == ERROR_SUCCESS) {
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status =
            RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, data.data(), &bytes);
        if (status == ERROR_SUCCESS) {
            // The size counts the terminating null.
            data.resize(bytes / sizeof(wchar_t) > 0 ? bytes / sizeof(wchar_t) - 1 : 0);
            command = std::move(data);
        }
    }
    RegCloseKey(key);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

long setRunValue(const std::wstring& name, const std::wstring& command) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, runKeyPath, 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // REG_SZ data counts its terminating null.
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(command.c_str()), bytes);
    RegCloseKey(key);
    return status;
}

long removeRunValue(const std::wstring& name) {
    const LONG status = RegDeleteKeyValueW(HKEY_CURRENT_USER, runKeyPath, name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace velmo::core::windows_platform
