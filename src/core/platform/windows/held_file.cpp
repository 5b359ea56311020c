#include "core/platform/windows/held_file.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <restartmanager.h>

#include <vector>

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

bool isHeldFileOpenElsewhere(void* handle) {
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH * 2,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= MAX_PATH * 2) {
        return false;
    }
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) {
        return false;
    }
    // The path comes back as "\\?\C:\..."; the Restart Manager takes that form too.
    LPCWSTR files[] = {path};
    bool elsewhere = false;
    if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        std::vector<RM_PROCESS_INFO> processes(8);
        UINT needed = 0;
        UINT count = static_cast<UINT>(processes.size());
        DWORD reasons = 0;
        DWORD result = RmGetList(session, &needed, &count, processes.data(), &reasons);
        if (result == ERROR_MORE_DATA) {
            processes.resize(needed);
            count = needed;
            result = RmGetList(session, &needed, &count, processes.data(), &reasons);
        }
        const DWORD self = GetCurrentProcessId();
        for (UINT i = 0; result == ERROR_SUCCESS && i < count && !elsewhere; ++i) {
            elsewhere = processes[i].Process.dwProcessId != self;
        }
    }
    RmEndSession(session);
    return elsewhere;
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
