// One Velmo per user session. The first start holds a lock file and listens on a local socket in
// a folder only this user can enter ($XDG_RUNTIME_DIR on Linux; on Windows a pipe that only this
// user may open, whose name carries the user's SID and session); a later start hands over to it
// (the first one shows its window and acknowledges) and ends. Both ends check that the other is
// this user. A lock left behind by a crash is recognised as stale and taken over.
#pragma once

#include "app/main/instance_channel.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace velmo::app {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Role { primary, secondary, failed };

    // `key` names the lock and the socket: one per user and settings folder.
    explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary instance, or hands over to the one that is: `secondary` when it
    // acknowledged the request, `failed` when a live instance holds the lock but no instance of
    // this user acknowledges in `wait` (this start then runs on its own).
    Role claim(std::chrono::milliseconds wait = std::chrono::seconds(3));

    // "velmo-" and a digest of the user's name and the program's settings folder (call it once
    // the application has its name).
    [[nodiscard]] static QString defaultKey();
    // Where the lock and the socket live: $XDG_RUNTIME_DIR, else a private folder of this
    // user's data; never a shared folder. Empty when there is none.
    [[nodiscard]] static QString privateFolder();
    // What a client connects to for `key`.
    [[nodiscard]] static QString serverName(const QString& key);

Q_SIGNALS:
    // A later start asked this one to show itself.
    void activationRequested();

private:
    void listen();
    bool handOver(std::chrono::milliseconds wait);

    QString _key;
    QString _serverName;
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<instance_channel::Listener> _listener;
};

}  // namespace velmo::app
