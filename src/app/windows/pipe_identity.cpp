#include "app/windows/pipe_identity.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace velmo::app::windows {

namespace {

// The TokenUser of `process`, or nothing.
std::vector<unsigned char> tokenUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    return read ? buffer : std::vector<unsigned char>();
}

PSID sidOf(std::vector<unsigned char>& user) {
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace

std::wstring userAndSession() {
    std::vector<unsigned char> user = tokenUser(GetCurrentProcess());
    DWORD session = 0;
    LPWSTR sid = nullptr;
    if (user.empty() || !ProcessIdToSessionId(GetCurrentProcessId(), &session) ||
        !ConvertSidToStringSidW(sidOf(user), &sid)) {
        return {};
    }
    std::wstring name = std::wstring(sid) + L"-" + std::to_wstring(session);
    LocalFree(sid);
    return name;
}

namespace {

bool processIsThisUser(ULONG processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        return false;
    }
    std::vector<unsigned char> theirs = tokenUser(process);
    CloseHandle(process);
    std::vector<unsigned char> ours = tokenUser(GetCurrentProcess());
    return !theirs.empty() && !ours.empty() && EqualSid(sidOf(theirs), sidOf(ours));
}

}  // namespace

void* createInstancePipe(const std::wstring& name, unsigned long* error) {
    std::vector<unsigned char> user = tokenUser(GetCurrentProcess());
    LPWSTR sid = nullptr;
    if (user.empty() || !ConvertSidToStringSidW(sidOf(user), &sid)) {
        *error = GetLastError();
        return nullptr;
    }
    // Protected (no inherited entries): full access for this user, nobody else.
    const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        *error = GetLastError();
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const std::wstring path = L"\\\\.\\pipe\\" + name;
    // Room for what a client sends before the server reads it: a stranger's long write ends
    // rather than waits, and is then dropped unread.
    constexpr DWORD outBytes = 512;
    constexpr DWORD inBytes = 64 * 1024;
    HANDLE pipe = CreateNamedPipeW(
        path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, outBytes,
        inBytes, 0, &attributes);
    *error = pipe == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    LocalFree(descriptor);
    return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}

bool pipeServerIsThisUser(void* pipe) {
    ULONG serverId = 0;
    return GetNamedPipeServerProcessId(pipe, &serverId) && processIsThisUser(serverId);
}

bool pipeClientIsThisUser(void* pipe) {
    ULONG clientId = 0;
    return GetNamedPipeClientProcessId(pipe, &clientId) && processIsThisUser(clientId);
}

}  // namespace velmo::app::windows
