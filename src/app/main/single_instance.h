// One Velmo per user session. The first start holds a lock file and listens on a local socket
// that only this user may open; a later start hands over to it (the first one shows its window)
// and ends. A lock left behind by a crash is recognised as stale and taken over.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

namespace velmo::app {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Role { primary, secondary, failed };

    // `key` names the lock and the socket: one per user and settings folder.
    explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary instance, or hands over to the one that is: `secondary` when it took
    // the request, `failed` when a live instance holds the lock but does not answer in `wait`.
    Role claim(std::chrono::milliseconds wait = std::chrono::seconds(3));

    // "velmo-" and a digest of the user's name and the program's settings folder (call it once
    // the application has its name).
    [[nodiscard]] static QString defaultKey();

Q_SIGNALS:
    // A later start asked this one to show itself.
    void activationRequested();

private:
    void listen();
    bool handOver(std::chrono::milliseconds wait);

    QString _key;
    QLockFile _lock;
    QLocalServer _server;
};

}  // namespace velmo::app
