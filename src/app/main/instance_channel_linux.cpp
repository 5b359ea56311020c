#include "app/main/instance_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace velmo::app::instance_channel {

QString sessionRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(runtime) ? runtime : QString();
}

QString serverName(const QString& key, const QString& folder) {
    return folder.isEmpty() ? QString() : QDir(folder).filePath(key + QStringLiteral(".socket"));
}

void restrictToUser(QLocalServer& server) {
    Q_UNUSED(server);  // the socket sits in a folder only this user can enter
}

bool peerIsThisUser(QLocalSocket& socket, bool peerIsServer) {
    Q_UNUSED(peerIsServer);
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                        &size) == 0 &&
           peer.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true;  // the folder is this user's alone
#endif
}

}  // namespace velmo::app::instance_channel
