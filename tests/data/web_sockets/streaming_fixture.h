// Test doubles of the streaming connection: a clock moved by hand, and a WebSocket server on
// loopback that answers the client's ping, pushes frames and drops connections on request.
#pragma once

#include "support/manual_clock.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmo::test {

class StreamingServer {
public:
    StreamingServer() : _server(QStringLiteral("streaming"), QWebSocketServer::NonSecureMode) {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
            while (QWebSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(&_server);
                ++_accepted;
                _open.append(socket);
                QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
                    _open.removeAll(socket);
                    socket->deleteLater();
                });
                QObject::connect(
                    socket, &QWebSocket::textMessageReceived, socket,
                    [this, socket](const QString&) {
                        if (answerPing) {
                            socket->sendTextMessage(QStringLiteral("{\"command\":\"pong\"}"));
                        }
                    });
            }
        });
    }

    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort());
    }
    // Connections accepted so far, and those still open.
    [[nodiscard]] int accepted() const { return _accepted; }
    [[nodiscard]] int open() const { return int(_open.size()); }

    void push(const QString& frame) {
        for (QWebSocket* socket : _open) {
            socket->sendTextMessage(frame);
        }
    }
    void dropAll() {
        for (QWebSocket* socket : QList<QWebSocket*>(_open)) {
            socket->close();
        }
    }

    bool answerPing = true;

private:
    // Before the server, which closes its sockets as it goes.
    QList<QWebSocket*> _open;
    int _accepted = 0;
    QWebSocketServer _server;
};

}  // namespace velmo::test
