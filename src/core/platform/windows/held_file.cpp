#include "core/platform/windows/held_file.h"

#include <windows.h>

namespace velmo::core::windows_platform {

void* holdFile(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool readHeldFile(void* handle, void (*consume)(void* context, const char*, long), void* context) {
    LARGE_INTEGER start{};
    if (!handle || !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    static char buffer[256 * 1024];
    while (true) {
        DWORD read = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &read, nullptr)) {
            return false;
        }
        if (read == 0) {
            return true;
        }
        consume(context, buffer, static_cast<long>(read));
    }
}

void releaseHeldFile(void* handle) {
    if (handle) {
        CloseHandle(handle);
    }
}

std::wstring systemFolder() {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return L"C:\\Windows\\System32";
    }
    return std::wstring(path, length);
}

}  // namespace velmo::core::windows_platform
