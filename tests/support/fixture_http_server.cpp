/*
 * Parses each request from bytes buffered per socket, records it, and passes it to the handler,
 * whose return value is written back at once before the connection closes. The handler runs inside
 * the socket's readyRead signal, so it answers synchronously and the event loop must run for
 * requests to arrive.
 */
#include "support/fixture_http_server.h"

#include <QTcpSocket>

namespace velmo::test {

FixtureHttpServer::FixtureHttpServer(Handler handler, QObject* parent)
    : QTcpServer(parent), _handler(std::move(handler)) {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (auto* socket = nextPendingConnection()) {
            // A request may arrive in several pieces; this buffer keeps them together between
            // signals.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                const auto headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0) {
                    return;
                }
                FixtureRequest request;
                const auto lines = buffer->left(headerEnd).split('\n');
                const auto requestLine = lines.value(0).trimmed().split(' ');
                request.method = requestLine.value(0);
                request.target = requestLine.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const auto colon = lines[i].indexOf(':');
                    // Lines without a colon, or with nothing before it, are skipped.
                    if (colon > 0) {
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                    }
                }
                const auto length = request.headers.value("content-length", "0").toLongLong();
                // With the blank line at offset 80 and a length of 20, parsing waits for 104
                // bytes.
                if (buffer->size() - headerEnd - 4 < length) {
                    return;  // the body is still arriving
                }
                request.body = buffer->mid(headerEnd + 4, length);
                // Recorded before the handler runs, so requests() already includes this one during
                // the call.
                _requests.append(request);
                const auto response = _handler(request);
                socket->write("HTTP/1.1 " + QByteArray::number(response.status) +
                              " Fixture\r\nContent-Type: " + response.contentType +
                              "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + response.body);
                // Closes only after the queued response has been written.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

// Has no trailing slash, so a path appended to it must bring its own.
QUrl FixtureHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort()));
}

}  // namespace velmo::test
