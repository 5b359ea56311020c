#include "app/main/instance_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace velmo::app::instance_channel {

namespace {

bool peerIsThisUser(QLocalSocket& socket) {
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

// A local socket in a folder only this user can enter.
class SocketListener final : public Listener {
public:
    explicit SocketListener(QObject* parent) : Listener(parent) {
        connect(&_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = _server.nextPendingConnection()) {
                serve(socket);
            }
        });
    }

    bool listen(const QString& name, QString* error) override {
        // A socket left by a crashed instance would make listening fail; the lock says it is
        // ours.
        QLocalServer::removeServer(name);
        if (!_server.listen(name)) {
            *error = _server.errorString();
            return false;
        }
        return true;
    }

private:
    void serve(QLocalSocket* socket) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            return;
        }
        // A caller that connects and says nothing is not left open.
        QTimer::singleShot(requestDeadline, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // One short request per connection: a longer one is not ours.
            if (socket->bytesAvailable() > activateRequest.size()) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            if (socket->readLine() == activateRequest) {
                // Said before the window is shown, which may take a while.
                socket->write(acknowledgement.data(), acknowledgement.size());
                socket->flush();
                Q_EMIT activationRequested();
            }
            socket->disconnectFromServer();
        });
    }

    QLocalServer _server;
};

}  // namespace

QString sessionRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(runtime) ? runtime : QString();
}

QString serverName(const QString& key, const QString& folder) {
    return folder.isEmpty() ? QString() : QDir(folder).filePath(key + QStringLiteral(".socket"));
}

bool serverIsThisUser(QLocalSocket& socket) {
    return peerIsThisUser(socket);
}

std::unique_ptr<Listener> makeListener(QObject* parent) {
    return std::make_unique<SocketListener>(parent);
}

}  // namespace velmo::app::instance_channel
