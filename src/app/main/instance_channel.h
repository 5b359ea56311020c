// How the single-instance channel is named and who may use it, each platform its own way:
// instance_channel_linux.cpp or instance_channel_windows.cpp beside it answers.
#pragma once

#include <QString>

class QLocalServer;
class QLocalSocket;

namespace velmo::app::instance_channel {

// The per-user folder that the session gives for sockets, tried before the program's own data
// folder; empty where there is none (Windows: pipes live in no folder).
[[nodiscard]] QString sessionRuntimeFolder();

// The server name for `key`: a socket in the private `folder` on Linux (empty without one); on
// Windows a pipe whose name carries the user's SID and session, which nobody else can guess.
[[nodiscard]] QString serverName(const QString& key, const QString& folder);

// Lets only this user connect to `server` (Windows: the pipe's access list; Linux: the folder).
void restrictToUser(QLocalServer& server);

// Whether the other end of the connected `socket` runs as this user. `peerIsServer` is set on
// the side that connected.
[[nodiscard]] bool peerIsThisUser(QLocalSocket& socket, bool peerIsServer);

}  // namespace velmo::app::instance_channel
