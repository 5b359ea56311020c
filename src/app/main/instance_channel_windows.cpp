#include "app/main/instance_channel.h"
#include "app/windows/pipe_identity.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace velmo::app::instance_channel {

QString sessionRuntimeFolder() {
    return {};
}

QString serverName(const QString& key, const QString& folder) {
    Q_UNUSED(folder);
    const std::wstring identity = windows::userAndSession();
    return identity.empty() ? QString() : key + u'-' + QString::fromStdWString(identity);
}

void restrictToUser(QLocalServer& server) {
    server.setSocketOptions(QLocalServer::UserAccessOption);
}

bool peerIsThisUser(QLocalSocket& socket, bool peerIsServer) {
    // The pipe's client is this user's by the pipe's access rights; its server may be anyone who
    // created the name first.
    return !peerIsServer ||
           windows::pipeServerIsThisUser(reinterpret_cast<void*>(socket.socketDescriptor()));
}

}  // namespace velmo::app::instance_channel
