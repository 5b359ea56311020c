// Win32 side of the single instance: a pipe name that only this user's session can compute, and
// a check that the pipe's server runs as this user (a squatter of the name does not).
#pragma once

#include <string>

namespace velmo::app::windows {

// "<user's SID>-<session id>"; empty when the process token cannot be read.
[[nodiscard]] std::wstring userAndSession();
// Whether the server end of the connected pipe `pipe` (a HANDLE) is a process of this user.
[[nodiscard]] bool pipeServerIsThisUser(void* pipe);

}  // namespace velmo::app::windows
