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

bool pipeServerIsThisUser(void* pipe) {
    ULONG serverId = 0;
    if (!GetNamedPipeServerProcessId(pipe, &serverId)) {
        return false;
    }
    HANDLE server = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId);
    if (!server) {
        return false;
    }
    std::vector<unsigned char> theirs = tokenUser(server);
    CloseHandle(server);
    std::vector<unsigned char> ours = tokenUser(GetCurrentProcess());
    return !theirs.empty() && !ours.empty() && EqualSid(sidOf(theirs), sidOf(ours));
}

}  // namespace velmo::app::windows
