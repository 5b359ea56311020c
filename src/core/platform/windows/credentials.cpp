#include "core/platform/windows/credentials.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <wincred.h>

#include <cstddef>

namespace velmo::core::windows_platform {

namespace {

// CRED_MAX_CREDENTIAL_BLOB_SIZE since Windows Vista; MinGW's header still has XP's 512.
constexpr std::size_t maxBlobBytes = 5 * 512;

}  // namespace

long readCredential(const std::wstring& target, std::optional<std::string>& blob) {
    blob.reset();
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = GetLastError();
        return error == ERROR_NOT_FOUND ? ERROR_SUCCESS : static_cast<long>(error);
    }
    blob.emplace(reinterpret_cast<const char*>(credential->CredentialBlob),
                 credential->CredentialBlobSize);
    CredFree(credential);
    return ERROR_SUCCESS;
}

long writeCredential(const std::wstring& target, const std::string& blob) {
    if (blob.size() > maxBlobBytes) {
        return ERROR_BAD_LENGTH;
    }
    std::wstring name = target;
    std::string data = blob;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = name.data();
    credential.Comment = const_cast<wchar_t*>(L"Velmo");
    credential.CredentialBlobSize = static_cast<DWORD>(data.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(data.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) {
        return static_cast<long>(GetLastError());
    }
    return ERROR_SUCCESS;
}

long deleteCredential(const std::wstring& target) {
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = GetLastError();
        return error == ERROR_NOT_FOUND ? ERROR_SUCCESS : static_cast<long>(error);
    }
    return ERROR_SUCCESS;
}

}  // namespace velmo::core::windows_platform
