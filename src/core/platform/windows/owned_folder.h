// Win32 side of the private folders: a folder checked through its own handle to be a real
// folder (no reparse point) owned by this user, and old folders removed without following a link.
#pragma once

#include <string>

namespace velmo::core::windows_platform {

// Creates `path` when missing and checks it; false with `error` set (English) otherwise.
[[nodiscard]] bool ensureOwnedFolder(const std::wstring& path, std::string* error);

// Removes the folders in `root` named `prefix`* that this user owns and that were last written
// last before `cutoffUnixSeconds` (seconds since 1970 in UTC); reparse points are neither followed
// nor removed.
int removeOldOwnedFolders(const std::wstring& root, const std::wstring& prefix,
                          long long cutoffUnixSeconds);

}  // namespace velmo::core::windows_platform
