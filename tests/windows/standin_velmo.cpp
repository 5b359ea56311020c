// Stands in for velmo.exe in the installer test, which checks the package and not the program.
// Started from where the package put it, it finds the translations where Velmo looks for them:
// packages\core\localization\en.json beside the executable.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L'\\') + 1);
    const std::wstring translations = folder + L"packages\\core\\localization\\en.json";
    const DWORD attributes = GetFileAttributesW(translations.c_str());
    const bool found =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    std::wprintf(L"stand-in velmo.exe in %ls: translations %ls\n", folder.c_str(),
                 found ? L"found" : L"missing");
    return found ? 0 : 3;
}
