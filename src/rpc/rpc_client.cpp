#include "rpc/rpc_client.h"

#include "core/async/delete_later.h"
#include "core/async/tasks.h"
#include "core/exception/format_exception.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"
#include "core/network/network_access.h"
#include "core/network/reply_guard.h"
#include "rpc/rpc_exceptions.h"
#include "rpc/stream_frame.h"

#include <QAuthenticator>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace velmo::rpc {

namespace {

using core::DeleteLater;

QString logSummary(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const RpcFailure*>(&error)) {
        return failure->logSummary();
    }
    return QString::fromUtf8(error.what());
}

bool isTransportError(QNetworkReply::NetworkError error) {
    // 1..99: network layer (refused, closed, not found, timed out, TLS); 101..199: proxy.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

}  // namespace

struct RpcClient::Connection {
    std::unique_ptr<QWebSocket, DeleteLater> socket;
    bool ended = false;
};

// ----- RpcEndpointRef -----

RpcEndpointRef::RpcEndpointRef(RpcModuleCaller& caller, QString name)
    : _caller(caller), _name(std::move(name)) {}

RpcEndpointRef::~RpcEndpointRef() = default;

RpcClient& RpcEndpointRef::client() const {
    return _caller.client();
}

// ----- RpcClient -----

RpcClient::RpcClient(QString baseUrl, const SerializationManager& registry,
                     std::shared_ptr<RpcKeyProvider> keyProvider, QObject* parent)
    : QObject(parent),
      _baseUrl(std::move(baseUrl)),
      _registry(registry),
      _keyProvider(std::move(keyProvider)),
      _network(new core::NetworkAccessManager(this)) {}

RpcClient::~RpcClient() {
    _watcherSubscription.cancel();
    if (_socket) {
        _socket->ended = true;
        _socket->socket->disconnect(this);
        _socket->socket->abort();
    }
}

QCoro::Task<void> RpcClient::callEndpoint(QString endpoint, QString method, RpcArguments arguments,
                                          RpcResultReader readResult) {
    try {
        std::optional<QString> key;
        if (_keyProvider) {
            key = co_await _keyProvider->get();
        }
        // Arguments first, in declaration order, then the key, then the method.
        core::JsonObject body;
        for (const auto& [name, value] : arguments) {
            body.insert(name, value);
        }
        if (key) {
            body.insert("auth"_L1, *key);
        }
        body.insert("method"_L1, method);

        QNetworkRequest request(QUrl(_baseUrl + endpoint));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        // Only 200 counts as success; a redirect is an answer like any other.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        const std::unique_ptr<QNetworkReply, DeleteLater> reply(
            _network->post(request, core::writeJson(body)));

        QNetworkReply* rawReply = reply.get();
        core::ReplyGuard guard(rawReply, _timeouts.call);
        co_await qCoro(rawReply).waitForFinished();

        const QVariant status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (guard.isTimeout()) {
            // A stalled server is reported like an unreachable one.
            throw SocketException(guard.breachText());
        }
        if (guard.breach() != core::ReplyGuard::Breach::none) {
            throw core::FormatException(guard.breachText());
        }
        core::throwIfRefused(*rawReply);
        if (!status.isValid() || isTransportError(rawReply->error())) {
            throw SocketException(rawReply->errorString());
        }
        const QByteArray bytes = guard.takeBody();
        // A result is checked for UTF-8 by the JSON reader; the other bodies are checked here.
        if (status.toInt() != 200 || !readResult) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            [[maybe_unused]] const QString text = utf8(bytes);
            if (utf8.hasError()) {
                throw core::FormatException(u"Malformed UTF-8 in the response"_s);
            }
        }
        if (status.toInt() != 200) {
            throwFailureBody(bytes, status.toInt());
        }
        if (readResult) {
            readResult(bytes);
        }
    } catch (const std::exception& error) {
        // The failure's type and status only: its text form may hold a whole response body.
        qCInfo(lcRpc).noquote() << u"Failed call: "_s + endpoint + u"."_s + method;
        qCInfo(lcRpc).noquote() << core::logSafe(logSummary(error), core::limits::loggedFailure);
        throw;
    }
}

void RpcClient::throwFailureBody(const QByteArray& body, int statusCode) const {
    std::exception_ptr backendException;
    try {
        backendException = _registry.readBackendException(body);
    } catch (...) {  // not a class-tagged backend exception: reported with the body below
    }
    if (backendException) {
        std::rethrow_exception(backendException);
    }
    throw RpcClientException(QString::fromUtf8(body), statusCode);
}

QCoro::Task<QUrl> RpcClient::streamingUrl() {
    QUrl url(_baseUrl);
    if (url.scheme() == u"http"_s) {
        url.setScheme(u"ws"_s);
    } else if (url.scheme() == u"https"_s) {
        url.setScheme(u"wss"_s);
    }
    url.setPath(u"/websocket"_s);
    std::optional<QString> key;
    if (_keyProvider) {
        key = co_await _keyProvider->get();
    }
    if (key) {
        url.setQuery(u"auth="_s + QString::fromLatin1(QUrl::toPercentEncoding(*key)));
    }
    co_return url;
}

QCoro::Task<void> RpcClient::openStream() {
    if (_socket) {
        co_return;
    }
    _disconnectOnNetworkLoss = true;
    _firstMessageReceived = false;
    try {
        const QUrl url = co_await streamingUrl();
        if (_socket) {
            co_return;  // another opening won while the key was read
        }
        auto connection = std::make_shared<Connection>();
        connection->socket.reset(new QWebSocket());
        // Pushed messages are small: a larger one ends the connection, before it is all read.
        connection->socket->setMaxAllowedIncomingFrameSize(core::limits::webSocketFrame);
        connection->socket->setMaxAllowedIncomingMessageSize(core::limits::webSocketMessage);
        _socket = connection;
        const std::weak_ptr<Connection> weak = connection;
        QWebSocket* socket = connection->socket.get();
        connect(socket, &QWebSocket::connected, this, [weak] {
            if (const auto c = weak.lock(); c && !c->ended) {
                core::JsonObject ping;
                ping.insert("command"_L1, u"ping"_s);
                ping.insert("args"_L1, core::JsonObject());
                c->socket->sendTextMessage(QString::fromUtf8(core::writeJson(ping)));
            }
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, weak](const QString& frame) {
            if (const auto c = weak.lock()) {
                handleFrame(c, frame);
            }
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, weak] {
            if (const auto c = weak.lock()) {
                endConnection(c, true);  // only text frames carry JSON
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [this, weak] {
            if (const auto c = weak.lock()) {
                endConnection(c, false);
            }
        });
        // The connection ends on these like on any error; the log says why.
        connect(socket, &QWebSocket::sslErrors, this,
                [host = url.host()](const QList<QSslError>& errors) {
                    const core::CertificateFailure refused(core::classifyCertificateErrors(errors),
                                                           host);
                    qCWarning(lcStream).noquote()
                        << u"Streaming connection refused: "_s + refused.description();
                });
        connect(socket, &QWebSocket::proxyAuthenticationRequired, this, [] {
            qCWarning(lcStream).noquote()
                << "Streaming connection refused:" << core::ProxyAuthenticationFailure().what();
        });
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this, weak] {
                    if (const auto c = weak.lock()) {
                        endConnection(c, true);
                    }
                });
        socket->open(url);
        _connectionTimer = _clock->startTimer(_timeouts.streaming, [this] {
            core::runDetached(onConnectionTimeout(), "streaming connection time-out");
        });
    } catch (...) {
        _socket.reset();
        _connectionTimer.reset();
        throw;
    }
    notifyStatusListeners();
}

void RpcClient::handleFrame(const std::shared_ptr<Connection>& connection, const QString& frame) {
    if (connection->ended) {
        return;
    }
    try {
        const StreamFrame decoded = decodeStreamFrame(frame.toUtf8());
        if (!decoded.isControl) {
            RpcEndpointRef* endpoint = endpointRef(decoded.endpoint);
            if (!endpoint) {
                throw RpcClientException(u"Endpoint "_s + decoded.endpoint + u" was not found"_s,
                                         0);
            }
            endpoint->receive(decoded.object);
        }
    } catch (...) {
        endConnection(connection, true);
        return;
    }
    if (!connection->ended && _socket == connection && !_firstMessageReceived) {
        _firstMessageReceived = true;
        // Its job is done; left running, it would wake the idle program once for nothing.
        _connectionTimer.reset();
        notifyStatusListeners();
    }
}

void RpcClient::endConnection(const std::shared_ptr<Connection>& connection, bool abort) {
    if (connection->ended) {
        return;
    }
    connection->ended = true;
    if (_socket == connection) {
        _socket.reset();
        _connectionTimer.reset();
    }
    if (abort) {
        connection->socket->disconnect(this);
        connection->socket->abort();
    }
    notifyStatusListeners();
}

QCoro::Task<void> RpcClient::closeAndWait(std::shared_ptr<Connection> connection) {
    QWebSocket* socket = connection->socket.get();
    if (connection->ended || socket->state() == QAbstractSocket::UnconnectedState) {
        co_return;
    }
    QPointer<RpcClient> self(this);
    socket->close();
    if (!connection->ended && socket->state() != QAbstractSocket::UnconnectedState) {
        co_await qCoro(socket, &QWebSocket::disconnected, _timeouts.closeWait);
    }
    if (self && !connection->ended) {
        // The server never finished the closing handshake: the reading ends here, and the
        // listeners hear of it as for any other end.
        endConnection(connection, true);
    }
}

QCoro::Task<void> RpcClient::onConnectionTimeout() {
    const auto connection = _socket;
    if (!connection || _firstMessageReceived) {
        co_return;
    }
    QPointer<RpcClient> self(this);
    co_await closeAndWait(connection);
    if (!self) {
        co_return;
    }
    if (_socket == connection) {
        _socket.reset();
    }
    _connectionTimer.reset();
    notifyStatusListeners();
}

QCoro::Task<void> RpcClient::closeStream() {
    const auto connection = _socket;
    QPointer<RpcClient> self(this);
    if (connection) {
        co_await closeAndWait(connection);
        if (!self) {
            co_return;
        }
    }
    if (_socket == connection) {
        _socket.reset();
    }
    _connectionTimer.reset();
    co_await core::delay(std::chrono::milliseconds(0));
}

RpcStreamStatus RpcClient::streamStatus() const {
    if (!_socket) {
        return RpcStreamStatus::disconnected;
    }
    return _firstMessageReceived ? RpcStreamStatus::connected : RpcStreamStatus::connecting;
}

void RpcClient::notifyStatusListeners() {
    _statusChanges.add(streamStatus());
}

void RpcClient::setConnectivityWatcher(std::shared_ptr<ConnectivityWatcher> watcher) {
    _watcherSubscription.cancel();
    _watcher = std::move(watcher);
    if (_watcher) {
        // The subscription ends with this client, so the listener never outlives it.
        _watcherSubscription =
            _watcher->changes().listen([this](bool hasNetwork) { onNetworkChanged(hasNetwork); });
    }
}

void RpcClient::onNetworkChanged(bool hasNetwork) {
    if (!hasNetwork && _disconnectOnNetworkLoss && _socket) {
        core::runDetached(closeStream(), "closing the streaming connection on network loss");
    }
}

void RpcClient::sendFrame(const core::JsonObject& frame) {
    if (!_socket) {
        throw RpcClientException(u"WebSocket is not connected"_s, 0);
    }
    _socket->socket->sendTextMessage(QString::fromUtf8(core::writeJson(frame)));
}

RpcEndpointRef* RpcClient::endpointRef(const QString& name) {
    if (!_endpointTable) {
        QHash<QString, RpcEndpointRef*> table;
        for (RpcEndpointRef* ref : ownEndpointRefs()) {
            table.insert(ref->name(), ref);
        }
        for (const RpcModuleCaller* caller : moduleCallers()) {
            for (RpcEndpointRef* ref : caller->endpointRefs()) {
                table.insert(ref->name(), ref);
            }
        }
        _endpointTable = std::move(table);
    }
    return _endpointTable->value(name, nullptr);
}

}  // namespace velmo::rpc
