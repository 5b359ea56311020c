#include "core/platform/windows/owned_folder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace velmo::core::windows_platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The folder itself, never what a reparse point (link, junction) leads to.
Handle openFolder(const std::wstring& path, DWORD access) {
    HANDLE handle = CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::vector<unsigned char> currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    const Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    return std::vector<unsigned char>(static_cast<unsigned char*>(sid),
                                      static_cast<unsigned char*>(sid) + GetLengthSid(sid));
}

// A real folder (not a reparse point) whose owner is this user.
bool isOwnedFolder(HANDLE folder, std::string* error) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder, &info)) {
        *error = "the folder cannot be read";
        return false;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *error = "it is a link or not a folder";
        return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        *error = "its owner cannot be read";
        return false;
    }
    std::vector<unsigned char> user = currentUserSid();
    const bool ours = !user.empty() && EqualSid(owner, user.data());
    LocalFree(descriptor);
    if (!ours) {
        *error = "it belongs to another user";
    }
    return ours;
}

// Empties `path` through handles that never follow a reparse point: a link inside is removed
// as a link, its target untouched.
bool emptyFolder(const std::wstring& path, int depth) {
    if (depth > 64) {
        return false;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    bool complete = true;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring child = path + L"\\" + name;
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (folder && !link) {
            complete = emptyFolder(child, depth + 1) && RemoveDirectoryW(child.c_str()) && complete;
        } else if (folder) {
            complete = RemoveDirectoryW(child.c_str()) && complete;  // the junction itself
        } else {
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            complete = DeleteFileW(child.c_str()) && complete;
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return complete;
}

}  // namespace

bool ensureOwnedFolder(const std::wstring& path, std::string* error) {
    // Inside %LOCALAPPDATA%, which only the user (and the system) may enter; the new folder
    // inherits that.
    size_t start = 0;
    while ((start = path.find(L'\\', start + 1)) != std::wstring::npos) {
        CreateDirectoryW(path.substr(0, start).c_str(), nullptr);
    }
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = "the folder cannot be made";
        return false;
    }
    const Handle folder = openFolder(path, READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (!folder) {
        *error = "the folder cannot be opened";
        return false;
    }
    return isOwnedFolder(folder.get(), error);
}

int removeOldOwnedFolders(const std::wstring& root, const std::wstring& prefix,
                          long long cutoffUnixSeconds) {
    std::string ignored;
    const Handle rootFolder = openFolder(root, READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (!rootFolder || !isOwnedFolder(rootFolder.get(), &ignored)) {
        return 0;
    }
    // File times count 100 ns steps from 1601; 11,644,473,600 seconds lie between 1601 and 1970.
    const ULONGLONG cutoff = (ULONGLONG(cutoffUnixSeconds) + 11'644'473'600ULL) * 10'000'000ULL;

    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileExW((root + L"\\" + prefix + L"*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int removed = 0;
    do {
        const std::wstring path = root + L"\\" + entry.cFileName;
        // Judged by the handle of what is there now, not by the listing.
        const Handle folder = openFolder(path, READ_CONTROL | FILE_READ_ATTRIBUTES);
        FILETIME written{};
        if (!folder || !isOwnedFolder(folder.get(), &ignored) ||
            !GetFileTime(folder.get(), nullptr, nullptr, &written) ||
            ((ULONGLONG(written.dwHighDateTime) << 32) | written.dwLowDateTime) >= cutoff) {
            continue;
        }
        if (emptyFolder(path, 0) && RemoveDirectoryW(path.c_str())) {
            ++removed;
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return removed;
}

}  // namespace velmo::core::windows_platform
