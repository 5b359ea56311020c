// Win32 side of the single instance: a pipe name that only this user's session can compute, the
// pipe made by this process alone, and checks that the other end runs as this user (a squatter
// of the name, or another user's client, does not).
#pragma once

#include <string>

namespace velmo::app::windows {

// "<user's SID>-<session id>"; empty when the process token cannot be read.
[[nodiscard]] std::wstring userAndSession();

// The first instance of the pipe \\.\pipe\<name>, for overlapped use: for local clients only,
// with an access list that lets this user alone open it. Null when the name is taken already
// (by anyone: another instance would share the name with them) or the pipe cannot be made;
// `error` is then the Win32 error.
[[nodiscard]] void* createInstancePipe(const std::wstring& name, unsigned long* error);

// Whether the server, or the client, at the other end of the connected pipe `pipe` (a HANDLE)
// is a process of this user.
[[nodiscard]] bool pipeServerIsThisUser(void* pipe);
[[nodiscard]] bool pipeClientIsThisUser(void* pipe);

}  // namespace velmo::app::windows
