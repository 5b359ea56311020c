#include "app/main/single_instance.h"

#include "core/logging/log_categories.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace velmo::app {

using namespace Qt::StringLiterals;

namespace {

// What a later start sends; anything else on the socket is ignored.
constexpr QByteArrayView activateRequest = "activate\n";
// How long a connection may take to send it.
constexpr std::chrono::seconds requestDeadline{5};

QString lockPath(const QString& key) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(key + u".lock"_s);
}

}  // namespace

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), _key(std::move(key)), _lock(lockPath(_key)) {
    // A lock whose process is gone is stale at once; a live holder's lock never is.
    _lock.setStaleLockTime(0);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
                    Q_EMIT activationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    _server.close();
    if (_lock.isLocked()) {
        _lock.unlock();
    }
}

QString SingleInstance::defaultKey() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = qEnvironmentVariable("USERNAME");
    }
    // Copies that share a settings folder share a credential entry too: those are the ones that
    // must not run side by side.
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QByteArray digest =
        QCryptographicHash::hash((user + u'\n' + settings).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return u"velmo-"_s + QString::fromLatin1(digest);
}

SingleInstance::Role SingleInstance::claim(std::chrono::milliseconds wait) {
    if (_lock.tryLock(0)) {
        listen();
        return Role::primary;
    }
    if (_lock.error() != QLockFile::LockFailedError) {
        // Without a lock there is no telling: run rather than refuse to start.
        qCWarning(lcTray).noquote()
            << "The single-instance lock cannot be created:" << _lock.fileName();
        listen();
        return Role::primary;
    }
    return handOver(wait) ? Role::secondary : Role::failed;
}

void SingleInstance::listen() {
    // A socket left by a crashed instance would make listening fail; the lock says it is ours.
    QLocalServer::removeServer(_key);
    if (!_server.listen(_key)) {
        // This copy runs on; a later start just cannot hand over to it.
        qCWarning(lcTray).noquote()
            << "The single-instance socket cannot listen:" << _server.errorString();
    }
}

bool SingleInstance::handOver(std::chrono::milliseconds wait) {
    QElapsedTimer elapsed;
    elapsed.start();
    // The first instance may hold the lock a moment before it listens.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(_key);
        if (socket.waitForConnected(500)) {
            socket.write(activateRequest.data(), activateRequest.size());
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (sent) {
                return true;
            }
        }
        if (elapsed.elapsed() >= wait.count()) {
            return false;
        }
        QThread::msleep(100);
    }
}

}  // namespace velmo::app
