// A CONNECT proxy on 127.0.0.1 for tests: opens one tunnel per CONNECT request and counts them,
// or, when it asks for credentials, answers every request with 407 and opens none.
#pragma once

#include <QHash>
#include <QNetworkProxy>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace velmo::test {

// Handles each client in two phases: serve() gathers bytes until the request head is complete,
// then either refuses and closes, or connects an upstream socket and relays bytes both ways. A
// flag shared by the upstream's handlers tells a tunnel that never opened from one that ended
// later. The work happens in signal handlers, so the event loop must run before tunnels() or
// refusals() can change.
class ConnectProxy {
public:
    explicit ConnectProxy(bool asksForCredentials = false)
        : _asksForCredentials(asksForCredentials) {
        // Port 0 lets the system pick a free port, which url() reads back.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* client = _server.nextPendingConnection()) {
                serve(client);
            }
        });
    }

    // Resolves `name` to `address` itself, as a company proxy resolves names the client cannot.
    void resolve(const QString& name, const QString& address) { _names.insert(name, address); }

    [[nodiscard]] QString url() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
    }
    // "host:port" of every tunnel opened, in order.
    [[nodiscard]] const QStringList& tunnels() const { return _tunnels; }
    // Counts the 407 and 405 answers; a failed upstream connection (502) is not included.
    [[nodiscard]] int refusals() const { return _refusals; }

private:
    void serve(QTcpSocket* client) {
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        auto head = std::make_shared<QByteArray>();
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, head] {
            *head += client->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            // The head is parsed once. From here on the client's bytes belong to the tunnel and
            // must not be read as a request.
            QObject::disconnect(client, &QTcpSocket::readyRead, nullptr, nullptr);
            // "CONNECT host.test:443 HTTP/1.1" gives "CONNECT" and "host.test:443" as values 0 and
            // 1; a missing part reads as empty.
            const QList<QByteArray> request = head->left(head->indexOf("\r\n")).split(' ');
            if (_asksForCredentials || request.value(0) != "CONNECT") {
                ++_refusals;
                client->write(_asksForCredentials
                                  ? "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Proxy-Authenticate: Basic realm=\"corp\"\r\n"
                                    "Content-Length: 0\r\nConnection: close\r\n\r\n"
                                  : "HTTP/1.1 405 Method Not Allowed\r\n"
                                    "Content-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            const QByteArray target = request.value(1);
            const qsizetype colon = target.lastIndexOf(':');
            // The client owns the upstream socket, so deleting the client after it disconnects
            // frees both.
            auto* upstream = new QTcpSocket(client);
            upstream->setProxy(QNetworkProxy::NoProxy);  // never through the program's factory
            // Tunnel data may arrive right behind the head. It has already left the socket's
            // buffer, so it is kept here and written once the upstream connects.
            const QByteArray early = head->mid(end + 4);
            auto open = std::make_shared<bool>(false);
            QObject::connect(
                upstream, &QTcpSocket::connected, client,
                [this, client, upstream, target, early, open] {
                    *open = true;
                    // Noted only after the upstream connects, and under the name the client asked
                    // for, not the address given to resolve().
                    _tunnels << QString::fromLatin1(target);
                    client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                    upstream->write(early);
                    QObject::connect(client, &QTcpSocket::readyRead, upstream,
                                     [client, upstream] { upstream->write(client->readAll()); });
                    QObject::connect(upstream, &QTcpSocket::readyRead, client,
                                     [client, upstream] { client->write(upstream->readAll()); });
                    QObject::connect(upstream, &QTcpSocket::disconnected, client,
                                     [client] { client->disconnectFromHost(); });
                    QObject::connect(client, &QTcpSocket::disconnected, upstream,
                                     [upstream] { upstream->disconnectFromHost(); });
                });
            // Errors also come after connecting, for example when the remote end closes. A 502
            // would then land inside the tunneled data, so it is sent only while the tunnel has
            // not opened.
            QObject::connect(upstream, &QTcpSocket::errorOccurred, client, [client, open] {
                if (!*open) {
                    client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
                    client->disconnectFromHost();
                }
            });
            const QString host = QString::fromLatin1(target.left(colon));
            upstream->connectToHost(_names.value(host, host), target.mid(colon + 1).toUShort());
        });
    }

    bool _asksForCredentials;
    QHash<QString, QString> _names;
    QTcpServer _server;
    QStringList _tunnels;
    int _refusals = 0;
};

}  // namespace velmo::test
