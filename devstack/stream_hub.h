// The backend's streaming connections: answers each client's ping and pushes the device's
// connection status (its address and that address's location) on connect and on every change.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWebSocket;

namespace velmo::devstack {

class Store;

// What a client's frame asks for.
enum class ClientFrame {
    notAnObject,
    ignored,        // nothing we answer
    ping,           // {"command": "ping", ...}
    statusRequest,  // {"endpoint": "devices.deviceStatus", ...}
};
[[nodiscard]] ClientFrame readClientFrame(const QString& frame);

class StreamHub final : public QObject {
    Q_OBJECT

public:
    explicit StreamHub(Store& store, QObject* parent = nullptr);
    ~StreamHub() override;

    void accept(std::unique_ptr<QWebSocket> socket, qint64 sessionId);
    // Closes every connection (abort: cut the TCP connection without a closing handshake).
    int dropAll(bool abort);
    void closeSession(qint64 sessionId);
    // Pushes the current status again to every connection from this address.
    void locationChanged(const QString& ip);
    void setPushing(bool pushStatuses, bool answerPings);
    int pushServerException(int type, const QString& message);
    [[nodiscard]] int count() const { return static_cast<int>(_connections.size()); }
    // Every connection accepted since the start: a connection that dropped and came back
    // counts twice, where count() would not tell.
    [[nodiscard]] int accepted() const { return _accepted; }

private:
    struct Connection {
        QPointer<QWebSocket> socket;
        qint64 sessionId = 0;
        QString ip;
        bool statusSent = false;
    };

    void onFrame(QWebSocket* socket, const QString& frame);
    void pushStatus(Connection& connection);
    Connection* find(QWebSocket* socket);

    Store& _store;
    QList<std::shared_ptr<Connection>> _connections;
    int _accepted = 0;
    bool _pushStatus = true;
    bool _answerPings = true;
};

}  // namespace velmo::devstack
