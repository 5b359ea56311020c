// The single instance's pipe as Windows makes it (here under Wine): made only as the name's first
// instance (a squatter's name is refused, not shared: checked on real Windows only), opened by this
// user alone (the access list holds one entry, this user's), and a client of this user is
// recognised as such.
#include "app/windows/pipe_identity.h"

#include "check.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

std::wstring uniqueName(const wchar_t* what) {
    return L"velmo-test-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId());
}

std::vector<unsigned char> currentUser() {
    HANDLE token = nullptr;
    std::vector<unsigned char> buffer;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            buffer.clear();
        }
        CloseHandle(token);
    }
    return buffer;
}

bool runsUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

int main() {
    using velmo::app::windows::createInstancePipe;
    unsigned long error = 0;

    // Real Windows only: a name someone else made first is refused (clients would reach either
    // of the two). Wine 8 does not enforce FILE_FLAG_FIRST_PIPE_INSTANCE and shares the name.
    const std::wstring squatted = uniqueName(L"squatted");
    HANDLE squatter =
        CreateNamedPipeW((L"\\\\.\\pipe\\" + squatted).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                         PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
    VELMO_CHECK(squatter != INVALID_HANDLE_VALUE);
    if (runsUnderWine()) {
        std::printf("a squatted name refused: real Windows only, not checked under Wine\n");
    } else {
        VELMO_CHECK(createInstancePipe(squatted, &error) == nullptr);
        VELMO_CHECK(error == ERROR_ACCESS_DENIED);
    }
    CloseHandle(squatter);

    const std::wstring name = uniqueName(L"pipe");
    void* pipe = createInstancePipe(name, &error);
    VELMO_CHECK(pipe != nullptr);
    if (pipe == nullptr) {
        return velmo::windows_test::finish("instance pipe");
    }
    // Nor does a second instance of ours share it.
    VELMO_CHECK(createInstancePipe(name, &error) == nullptr);

    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    VELMO_CHECK(GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &acl, nullptr, &descriptor) == ERROR_SUCCESS);
    std::vector<unsigned char> user = currentUser();
    VELMO_CHECK(!user.empty());
    if (acl != nullptr && !user.empty()) {
        VELMO_CHECK(acl->AceCount == 1);
        void* entry = nullptr;
        if (GetAce(acl, 0, &entry)) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            VELMO_CHECK(allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE);
            VELMO_CHECK(
                EqualSid(&allowed->SidStart, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
        }
    }
    if (descriptor != nullptr) {
        LocalFree(descriptor);
    }

    HANDLE client = CreateFileW((L"\\\\.\\pipe\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    VELMO_CHECK(client != INVALID_HANDLE_VALUE);
    VELMO_CHECK(velmo::app::windows::pipeClientIsThisUser(pipe));
    VELMO_CHECK(velmo::app::windows::pipeServerIsThisUser(client));
    CloseHandle(client);
    CloseHandle(pipe);
    return velmo::windows_test::finish("instance pipe");
}
