// Win32: generic credentials in Windows' Credential Manager, kept on this computer only: never
// persisted for the enterprise, which would carry them to every computer of a roaming profile.
#pragma once

#include <optional>
#include <string>

namespace velmo::core::windows_platform {

// ERROR_SUCCESS with `blob` set, or with it empty when there is no such credential; else the
// Win32 error.
[[nodiscard]] long readCredential(const std::wstring& target, std::optional<std::string>& blob);
// Writes (or replaces) the credential `target` with CRED_PERSIST_LOCAL_MACHINE.
[[nodiscard]] long writeCredential(const std::wstring& target, const std::string& blob);
// ERROR_SUCCESS also when there was no such credential.
[[nodiscard]] long deleteCredential(const std::wstring& target);

}  // namespace velmo::core::windows_platform
