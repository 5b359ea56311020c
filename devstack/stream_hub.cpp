/*
 * Keeps the open WebSocket clients in one list and sends them JSON text frames. accept() takes
 * over a socket, records it with its session and address, and hooks its signals to the hub.
 * Incoming text is classified by readClientFrame() and acted on in onFrame(). Pings, status
 * requests, the first-push timer, location changes and resumed pushing all send the status through
 * pushStatus(). Entries leave the list only when their socket reports that it disconnected, so the
 * closing methods just close the sockets.
 */
#include "stream_hub.h"

#include "log.h"
#include "store.h"
#include "wire_json.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

constexpr qint64 kMaxFrameBytes = 64 * 1024;
// Pushed even without a ping, so a client that does not ping still hears from us.
constexpr int kFirstPushDelayMs = 1000;

QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QByteArray locationJson(const std::optional<Location>& location) {
    if (!location) {
        return wire::null();
    }
    const QByteArray country = wire::Object()
                                   .add("id", wire::integer(location->countryId))
                                   .add("name", wire::string(location->countryName))
                                   .add("code", wire::string(location->countryCode))
                                   .json();
    const QByteArray city = wire::Object()
                                .add("id", wire::integer(location->cityId))
                                .add("name", wire::string(location->cityName))
                                .add("countryId", wire::integer(location->countryId))
                                .json();
    return wire::Object()
        .add("id", wire::integer(location->id))
        .add("country", country)
        .add("city", city)
        .json();
}

QByteArray endpointMessage(const QString& className, const QByteArray& data) {
    return wire::Object()
        .add("endpoint", wire::string(u"devices.deviceStatus"_s))
        .add("object", wire::tagged(className, data))
        .json();
}

}  // namespace

// Text that does not parse gives a null document, so it counts as notAnObject, as an array does. A
// missing or non-string value reads as an empty string and matches neither name. A frame with both
// the ping command and the status endpoint is a ping, because the command is tested first.
ClientFrame readClientFrame(const QString& frame) {
    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8());
    if (!document.isObject()) {
        return ClientFrame::notAnObject;
    }
    const QJsonObject object = document.object();
    if (object.value(u"command"_s).toString() == u"ping"_s) {
        return ClientFrame::ping;
    }
    if (object.value(u"endpoint"_s).toString() == u"devices.deviceStatus"_s) {
        return ClientFrame::statusRequest;
    }
    return ClientFrame::ignored;
}

StreamHub::StreamHub(Store& store, QObject* parent) : QObject(parent), _store(store) {}

StreamHub::~StreamHub() {
    dropAll(true);
}

void StreamHub::accept(std::unique_ptr<QWebSocket> owned, qint64 sessionId) {
    QWebSocket* socket = owned.release();
    // Ownership passes from the unique_ptr to Qt's parent link.
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    auto connection = std::make_shared<Connection>(
        Connection{socket, sessionId, addressText(socket->peerAddress()), false});
    _connections.append(connection);
    ++_accepted;

    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& frame) { onFrame(socket, frame); });
    // The entry goes at once, but the socket waits for deleteLater() because it is still emitting
    // this signal.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        _connections.removeIf([socket](const auto& c) { return c->socket == socket; });
        socket->deleteLater();
    });
    // With the socket as context, the timer call is dropped once the socket is deleted. find()
    // covers one that has disconnected but still awaits deletion.
    QTimer::singleShot(kFirstPushDelayMs, socket, [this, socket] {
        if (Connection* c = find(socket); c && !c->statusSent) {
            pushStatus(*c);
        }
    });
}

int StreamHub::dropAll(bool abort) {
    // abort() can emit disconnected before it returns, which removes the entry from _connections;
    // the copied shared pointers keep it alive for the loop. The result counts the copied entries,
    // even one whose socket is already gone.
    const auto connections = _connections;
    for (const auto& connection : connections) {
        if (!connection->socket) {
            continue;
        }
        if (abort) {
            connection->socket->abort();
        } else {
            connection->socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        }
    }
    return static_cast<int>(connections.size());
}

void StreamHub::closeSession(qint64 sessionId) {
    const auto connections = _connections;
    for (const auto& connection : connections) {
        if (connection->sessionId == sessionId && connection->socket) {
            connection->socket->close(QWebSocketProtocol::CloseCodeNormal);
        }
    }
}

// Loops run over a copy: a failed send can close a socket and shrink the list underneath.
void StreamHub::locationChanged(const QString& ip) {
    const auto connections = _connections;
    for (const auto& connection : connections) {
        if (connection->ip == ip) {
            pushStatus(*connection);
        }
    }
}

void StreamHub::setPushing(bool pushStatuses, bool answerPings) {
    // Must be read before the flag is overwritten: only a change from off to on pushes to the
    // existing clients, including those that already had a status.
    const bool resumed = pushStatuses && !_pushStatus;
    _pushStatus = pushStatuses;
    _answerPings = answerPings;
    if (resumed) {
        const auto connections = _connections;
        for (const auto& connection : connections) {
            pushStatus(*connection);
        }
    }
}

int StreamHub::pushServerException(int type, const QString& message) {
    int pushed = 0;
    const auto connections = _connections;
    for (const auto& connection : connections) {
        if (connection->socket) {
            connection->socket->sendTextMessage(QString::fromUtf8(
                endpointMessage(u"ServerException"_s, wire::Object()
                                                          .add("message", wire::string(message))
                                                          .add("errorType", wire::integer(type))
                                                          .json())));
            ++pushed;
        }
    }
    return pushed;
}

void StreamHub::onFrame(QWebSocket* socket, const QString& frame) {
    Connection* connection = find(socket);
    if (!connection) {
        return;
    }
    switch (readClientFrame(frame)) {
        case ClientFrame::ping:
            if (_answerPings) {
                socket->sendTextMessage(u"{\"command\":\"pong\"}"_s);
            }
            // With pongs switched off, a ping still brings the first status.
            if (!connection->statusSent) {
                pushStatus(*connection);
            }
            break;
        case ClientFrame::statusRequest:
            // A client may ask for its status again on the status endpoint.
            pushStatus(*connection);
            break;
        case ClientFrame::notAnObject:
            logLine(u"backend WS /websocket: ignored a frame that is not a JSON object"_s);
            break;
        case ClientFrame::ignored:
            break;
    }
}

void StreamHub::pushStatus(Connection& connection) {
    // Returning before statusSent is set keeps a client that was sent nothing eligible for its
    // first status.
    if (!_pushStatus || !connection.socket) {
        return;
    }
    connection.statusSent = true;
    std::optional<Location> location;
    try {
        // An unknown address gives an empty outer optional, an address known to have no location
        // an empty inner one. Both end up as a null location in the message.
        if (const auto known = _store.location(connection.ip)) {
            location = *known;
        }
    } catch (const std::exception&) {
        // Without the table the address is pushed with no location rather than not at all.
    }
    const QByteArray status = wire::Object()
                                  .add("ip", wire::string(connection.ip))
                                  .add("location", locationJson(location))
                                  .add("dateTime", wire::dateTime(QDateTime::currentDateTimeUtc()))
                                  .json();
    connection.socket->sendTextMessage(
        QString::fromUtf8(endpointMessage(u"devices.DeviceConnectionStatus"_s, status)));
}

StreamHub::Connection* StreamHub::find(QWebSocket* socket) {
    for (const auto& connection : _connections) {
        if (connection->socket == socket) {
            return connection.get();
        }
    }
    return nullptr;
}

}  // namespace velmo::devstack
