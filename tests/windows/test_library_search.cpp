// The program's library search as Windows runs it (here under Wine): a library planted in the
// current folder and on PATH loads by name before the search is restricted, and never after;
// Windows' own libraries still load by name.
#include "app/windows/library_search.h"

#include "check.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace {

std::wstring programFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"velmo-library-search-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring planted = folder + L"\\velmo_planted.dll";
    VELMO_CHECK(CreateDirectoryW(folder.c_str(), nullptr));
    VELMO_CHECK(CopyFileW((programFolder() + L"\\dbghelp.dll").c_str(), planted.c_str(), TRUE));
    VELMO_CHECK(SetCurrentDirectoryW(folder.c_str()));
    VELMO_CHECK(SetEnvironmentVariableW(L"PATH", folder.c_str()));

    // The fixture holds: by default the current folder and PATH are searched.
    HMODULE before = LoadLibraryW(L"velmo_planted.dll");
    VELMO_CHECK(before != nullptr);
    if (before != nullptr) {
        FreeLibrary(before);
    }

    VELMO_CHECK(velmo::app::windows::restrictLibrarySearch());
    HMODULE after = LoadLibraryW(L"velmo_planted.dll");
    VELMO_CHECK(after == nullptr);
    if (after != nullptr) {
        FreeLibrary(after);
    }
    VELMO_CHECK(LoadLibraryW(L"version.dll") != nullptr);

    SetCurrentDirectoryW(temp);
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());
    return velmo::windows_test::finish("library search");
}
