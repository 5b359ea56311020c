#include "app/main/single_instance.h"

#include "app/main/instance_channel.h"
#include "core/logging/log_categories.h"
#include "core/platform/private_folder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace velmo::app {

using namespace Qt::StringLiterals;

QString SingleInstance::privateFolder() {
    QString error;
    if (QString runtime = instance_channel::sessionRuntimeFolder(); !runtime.isEmpty()) {
        if (core::PrivateFolder::ensure(runtime, &error)) {
            return runtime;
        }
        qCWarning(lcTray).noquote()
            << "The session's runtime folder is not this user's alone:" << error;
    }
    QString data =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/instance"_s;
    if (core::PrivateFolder::ensure(data, &error)) {
        return data;
    }
    qCWarning(lcTray).noquote() << "No private folder for the single-instance lock:" << error;
    return {};
}

QString SingleInstance::serverName(const QString& key) {
    return instance_channel::serverName(key, privateFolder());
}

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), _key(std::move(key)) {
    // Made and checked once at start-up: the lock and, on Linux, the socket live in it.
    const QString folder = privateFolder();
    _serverName = instance_channel::serverName(_key, folder);
    if (!folder.isEmpty()) {
        _lock = std::make_unique<QLockFile>(QDir(folder).filePath(_key + u".lock"_s));
        // A lock whose process is gone is stale at once; a live holder's lock never is.
        _lock->setStaleLockTime(0);
    }
    _listener = instance_channel::makeListener();
    connect(_listener.get(), &instance_channel::Listener::activationRequested, this,
            &SingleInstance::activationRequested);
}

SingleInstance::~SingleInstance() {
    _listener.reset();
    if (_lock && _lock->isLocked()) {
        _lock->unlock();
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
    if (!_lock || _serverName.isEmpty()) {
        // Without a private folder there is no safe place to meet: run rather than refuse.
        return Role::primary;
    }
    if (_lock->tryLock(0)) {
        listen();
        return Role::primary;
    }
    if (_lock->error() != QLockFile::LockFailedError) {
        // Without a lock there is no telling: run rather than refuse to start.
        qCWarning(lcTray).noquote()
            << "The single-instance lock cannot be created:" << _lock->fileName();
        listen();
        return Role::primary;
    }
    return handOver(wait) ? Role::secondary : Role::failed;
}

void SingleInstance::listen() {
    QString error;
    if (!_listener->listen(_serverName, &error)) {
        // This copy runs on; a later start just cannot hand over to it.
        qCWarning(lcTray).noquote() << "The single-instance channel cannot listen:" << error;
    }
}

bool SingleInstance::handOver(std::chrono::milliseconds wait) {
    QElapsedTimer elapsed;
    elapsed.start();
    // The first instance may hold the lock a moment before it listens.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(_serverName);
        if (socket.waitForConnected(500)) {
            if (!instance_channel::serverIsThisUser(socket)) {
                qCWarning(lcTray).noquote() << "The single-instance socket belongs to another user";
                return false;
            }
            socket.write(instance_channel::activateRequest.data(),
                         instance_channel::activateRequest.size());
            QByteArray answer;
            // Handed over only once the first instance says it has shown itself.
            while (!answer.contains('\n') && socket.waitForReadyRead(1000)) {
                answer += socket.read(instance_channel::acknowledgement.size() - answer.size());
            }
            socket.abort();
            if (answer == instance_channel::acknowledgement) {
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
