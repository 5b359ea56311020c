// In-process servers on loopback for integration tests: an HTTP server that records each request
// byte for byte and answers from a queue, and a WebSocket server that hands out its sockets.
#pragma once

#include <QHash>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace velmo::test {

// Buffers each connection until a full request is in, records it, and takes the next queued
// response, which is sent at once or after its delay. Tests queue answers with respond() before
// the requests they are meant for, then compare requests() with what they expected. Both steps
// meet in serve(), which runs from socket signals and so needs a running event loop.
class FixtureHttpServer {
public:
    struct Request {
        // The head, the blank line and the body exactly as received, for tests that compare bytes.
        QByteArray raw;
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        // Valid JSON, so a request that finds the queue empty still gets a parsable 200 answer.
        QByteArray body = "null";
        QByteArray contentType = "application/json";
        int delayMs = 0;
        // Added after the built-in headers and not instead of them, so repeating one of those
        // names sends it twice.
        QList<std::pair<QByteArray, QByteArray>> headers = {};
    };

    FixtureHttpServer() {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                serve(socket);
            }
        });
    }

    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort());
    }
    void respond(Response response) { _responses.enqueue(std::move(response)); }
    [[nodiscard]] const QList<Request>& requests() const { return _requests; }

private:
    void serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line: a head ending at offset 90 with a length of 10 needs 104
            // bytes.
            if (buffer->size() < headerEnd + 4 + length) {
                return;
            }
            request.body = buffer->mid(headerEnd + 4, length);
            request.raw = buffer->left(headerEnd + 4 + length);
            // Starts afresh, so later bytes on this socket are not parsed together with the
            // recorded request.
            buffer->clear();
            _requests.append(request);
            // Matched in the order requests complete, not the order answers leave. If the first
            // response has a delay of 500 ms and the second none, the first request still gets the
            // first response, though it is sent later.
            const Response response = _responses.isEmpty() ? Response{} : _responses.dequeue();
            // Holds its own copy of the response, because a delayed answer runs after this handler
            // has returned.
            const auto answer = [socket, response] {
                QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
                out += "Content-Type: " + response.contentType + "\r\n";
                out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                for (const auto& [name, value] : response.headers) {
                    out += name + ": " + value + "\r\n";
                }
                out += "Connection: close\r\n\r\n" + response.body;
                socket->write(out);
                socket->disconnectFromHost();
            };
            if (response.delayMs > 0) {
                // With the socket as context, the timer does nothing if the client has left and
                // the socket was deleted.
                QTimer::singleShot(response.delayMs, socket, answer);
            } else {
                answer();
            }
        });
    }

    QTcpServer _server;
    QQueue<Response> _responses;
    QList<Request> _requests;
};

// Keeps the accepted sockets in connection order so that a test can send frames or close them
// itself through sockets(). Text messages from all connections go into one list in order of
// arrival, without noting which socket they came from.
class FixtureWebSocketServer {
public:
    FixtureWebSocketServer() : _server(QStringLiteral("fixture"), QWebSocketServer::NonSecureMode) {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
            while (QWebSocket* socket = _server.nextPendingConnection()) {
                // The server owns the sockets and nothing here removes closed ones, so the
                // pointers in sockets() stay valid after a disconnect unless a test deletes one.
                socket->setParent(&_server);
                _sockets.append(socket);
                // Only text messages are recorded; binary ones leave received() unchanged.
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [this](const QString& frame) { _received.append(frame); });
            }
        });
    }

    // The base URL of an RPC client whose streaming connection comes here.
    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort());
    }
    [[nodiscard]] const QList<QWebSocket*>& sockets() const { return _sockets; }
    [[nodiscard]] const QStringList& received() const { return _received; }

private:
    QWebSocketServer _server;
    QList<QWebSocket*> _sockets;
    QStringList _received;
};

}  // namespace velmo::test
