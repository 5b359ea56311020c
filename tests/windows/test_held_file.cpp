// An installer held open from its check to its start (here under Wine): nobody may write, rename
// or delete it meanwhile, and the hold is let go once the installer has the file open too, as the
// Restart Manager reports it. That report is checked on real Windows only: Wine's Restart Manager
// is a stub that names no process.
#include "core/platform/windows/held_file.h"

#include "check.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool runsUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring temporaryFile() {
    wchar_t folder[MAX_PATH];
    wchar_t file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"vel", 0, file);
    HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(handle, "installer", 9, &written, nullptr);
    CloseHandle(handle);
    return file;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    namespace platform = velmo::core::windows_platform;
    // The stand-in installer: opens the file for reading, as msiexec does, and waits.
    if (argc == 3 && std::wcscmp(argv[1], L"--open") == 0) {
        HANDLE file =
            CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        Sleep(file == INVALID_HANDLE_VALUE ? 0 : 30'000);
        return 0;
    }

    const std::wstring path = temporaryFile();
    void* held = platform::holdFile(path);
    VELMO_CHECK(held != nullptr);
    if (held == nullptr) {
        return velmo::windows_test::finish("held file");
    }
    // Held: no one writes, renames or deletes it; reading, as msiexec does, stays possible.
    VELMO_CHECK(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr) == INVALID_HANDLE_VALUE);
    VELMO_CHECK(!DeleteFileW(path.c_str()));
    VELMO_CHECK(!MoveFileW(path.c_str(), (path + L".swapped").c_str()));
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    VELMO_CHECK(reader != INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // Only this process has it: nobody else to hand it to yet.
    VELMO_CHECK(!platform::isHeldFileOpenElsewhere(held));

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --open \"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION installer{};
    VELMO_CHECK(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &installer));
    if (runsUnderWine()) {
        std::printf(
            "the installer seen holding the file: real Windows only, not checked under "
            "Wine (its Restart Manager names no process)\n");
    } else {
        bool seen = false;
        for (int i = 0; i < 100 && !seen; ++i) {
            seen = platform::isHeldFileOpenElsewhere(held);
            Sleep(100);
        }
        VELMO_CHECK(seen);
    }
    TerminateProcess(installer.hProcess, 0);
    WaitForSingleObject(installer.hProcess, 5000);
    CloseHandle(installer.hProcess);
    CloseHandle(installer.hThread);

    platform::releaseHeldFile(held);
    VELMO_CHECK(DeleteFileW(path.c_str()));
    return velmo::windows_test::finish("held file");
}
