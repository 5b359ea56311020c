// The generic RPC client layer: calls as HTTP POSTs answered by one response, and one streaming
// connection over a WebSocket that carries messages pushed to named endpoints. It knows the
// program's data only through the registry it is given, and never retries anything.
#pragma once

#include "core/async/stream.h"
#include "core/config/limits.h"
#include "core/utilities/clock.h"
#include "core/utilities/json.h"
#include "rpc/connectivity_watcher.h"
#include "rpc/serialization_manager.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QWebSocket;

namespace velmo::rpc {

enum class RpcStreamStatus { connected, connecting, disconnected, waitingToRetry };

// Supplies the authorisation key of every call and streaming connection, or nothing.
class RpcKeyProvider {
public:
    virtual ~RpcKeyProvider() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> get() = 0;
};

// Named arguments of a call, already encoded, in declaration order.
using RpcArguments = QList<std::pair<QString, core::JsonValue>>;
// Takes a call's result as JSON text, reading it as the endpoint's static type.
using RpcResultReader = std::function<void(QByteArrayView)>;

class RpcClient;
class RpcModuleCaller;

// One endpoint of the backend: its full name, the caller its calls go through, and what it does
// with the objects pushed to it over the streaming connection.
class RpcEndpointRef {
public:
    RpcEndpointRef(RpcModuleCaller& caller, QString name);
    virtual ~RpcEndpointRef();
    RpcEndpointRef(const RpcEndpointRef&) = delete;
    RpcEndpointRef& operator=(const RpcEndpointRef&) = delete;

    [[nodiscard]] const QString& name() const { return _name; }

protected:
    [[nodiscard]] RpcClient& client() const;

private:
    friend class RpcClient;
    // Reads the class-tagged object pushed to this endpoint and hands it on. Throws
    // FormatException for an object it cannot read, which ends the connection.
    virtual void receive(QByteArrayView object) = 0;

    RpcModuleCaller& _caller;
    QString _name;
};

// An endpoint whose pushed objects are read by `read` into values of `Message`, a protocol's
// variant of its classes.
template <class Message>
class MessageEndpointRef : public RpcEndpointRef {
public:
    using Reader = Message (*)(QByteArrayView object);

    MessageEndpointRef(RpcModuleCaller& caller, QString name, Reader read)
        : RpcEndpointRef(caller, std::move(name)),
          _read(read),
          _messages(std::make_unique<core::SingleStream<Message>>()) {}

    // Single-subscriber stream of the objects pushed to this endpoint.
    [[nodiscard]] core::Stream<Message> messages() const { return _messages->stream(); }
    // Ends the current message stream and starts a fresh one.
    void resetMessages() {
        try {
            _messages->close();
        } catch (...) {  // a listener failing on done does not stop the reset
        }
        _messages = std::make_unique<core::SingleStream<Message>>();
    }

private:
    void receive(QByteArrayView object) override { _messages->add(_read(object)); }

    Reader _read;
    std::unique_ptr<core::SingleStream<Message>> _messages;
};

// A module's caller: the endpoint references of one module of the backend.
class RpcModuleCaller {
public:
    explicit RpcModuleCaller(RpcClient& client) : _client(client) {}
    virtual ~RpcModuleCaller() = default;
    [[nodiscard]] RpcClient& client() const { return _client; }
    [[nodiscard]] virtual QList<RpcEndpointRef*> endpointRefs() const = 0;

private:
    RpcClient& _client;
};

class RpcClient : public QObject {
    Q_OBJECT

public:
    struct Timeouts {
        // Each call: its connection, its silences and its whole answer, and the answer's size.
        core::ReplyLimits call = core::limits::rpcCall;
        // How long a new streaming connection may stay without any incoming frame.
        std::chrono::milliseconds streaming = core::limits::streamingFirstFrame;
        // How long closing waits for the server's side of the closing handshake.
        std::chrono::milliseconds closeWait = core::limits::streamingCloseWait;
    };

    // `baseUrl` must end in "/". The registry must outlive the client.
    RpcClient(QString baseUrl, const SerializationManager& registry,
              std::shared_ptr<RpcKeyProvider> keyProvider, QObject* parent = nullptr);
    ~RpcClient() override;

    [[nodiscard]] const QString& baseUrl() const { return _baseUrl; }
    [[nodiscard]] const SerializationManager& registry() const { return _registry; }
    void setTimeouts(Timeouts timeouts) { _timeouts = timeouts; }
    // The clock the streaming connection's time-outs run on (the system's unless a test sets one).
    void setClock(std::shared_ptr<const core::Clock> clock) { _clock = std::move(clock); }
    [[nodiscard]] QNetworkAccessManager& networkAccessManager() const { return *_network; }

    // POSTs the call and hands its result to `readResult`; an empty reader means a call without
    // result. A failure of the reader counts as a failure of the call.
    QCoro::Task<void> callEndpoint(QString endpoint, QString method, RpcArguments arguments,
                                   RpcResultReader readResult);

    QCoro::Task<void> openStream();
    QCoro::Task<void> closeStream();
    [[nodiscard]] RpcStreamStatus streamStatus() const;

    // Each change of the streaming state, told synchronously to the listeners in the order they
    // subscribed.
    [[nodiscard]] core::Stream<RpcStreamStatus> statusChanges() const {
        return _statusChanges.stream();
    }
    [[nodiscard]] std::size_t statusListenerCount() const { return _statusChanges.listenerCount(); }

    void setConnectivityWatcher(std::shared_ptr<ConnectivityWatcher> watcher);
    [[nodiscard]] bool hasConnectivityWatcher() const { return static_cast<bool>(_watcher); }

    // Sends one text frame on the streaming connection.
    void sendFrame(const core::JsonObject& frame);

    // The endpoint reference of a full endpoint name, or null.
    [[nodiscard]] RpcEndpointRef* endpointRef(const QString& name);

protected:
    [[nodiscard]] virtual QList<RpcEndpointRef*> ownEndpointRefs() const { return {}; }
    [[nodiscard]] virtual QList<RpcModuleCaller*> moduleCallers() const { return {}; }

private:
    struct Connection;

    [[noreturn]] void throwFailureBody(const QByteArray& body, int statusCode) const;
    QCoro::Task<QUrl> streamingUrl();
    void handleFrame(const std::shared_ptr<Connection>& connection, const QString& frame);
    void endConnection(const std::shared_ptr<Connection>& connection, bool abort);
    QCoro::Task<void> onConnectionTimeout();
    QCoro::Task<void> closeAndWait(std::shared_ptr<Connection> connection);
    void notifyStatusListeners();
    void onNetworkChanged(bool hasNetwork);

    QString _baseUrl;
    const SerializationManager& _registry;
    std::shared_ptr<RpcKeyProvider> _keyProvider;
    QNetworkAccessManager* _network;
    Timeouts _timeouts;

    std::shared_ptr<Connection> _socket;
    bool _firstMessageReceived = false;
    bool _disconnectOnNetworkLoss = false;
    std::shared_ptr<const core::Clock> _clock = std::make_shared<core::SystemClock>();
    // Runs while a new streaming connection waits for its first frame.
    std::unique_ptr<core::Clock::Timer> _connectionTimer;

    core::BroadcastStream<RpcStreamStatus> _statusChanges;

    std::shared_ptr<ConnectivityWatcher> _watcher;
    core::Subscription _watcherSubscription;

    std::optional<QHash<QString, RpcEndpointRef*>> _endpointTable;
};

}  // namespace velmo::rpc
