/*
 * Serves HTTP, optionally over TLS, on the loopback interface and leaves the content of replies to
 * a handler. A connection first meets a guard that refuses oversized or chunked requests by their
 * head; what passes is parsed by Qt and reaches handleRequest(), which calls the handler or the
 * upgrade handler. Replies are written to the socket by hand in send(). Guard and request handling
 * share their state through dynamic properties on the socket, which mark it as refused or
 * upgraded.
 */
#include "loopback_http_server.h"

#include "log.h"
#include "request_head.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// These names are the keys of the socket properties. A property that was never set reads as false
// or 0, so a new socket needs no setup.
constexpr char kRefused[] = "velmoRefused";
constexpr char kRemaining[] = "velmoDrainRemaining";
// Set once a socket carries WebSocket frames, which are not HTTP requests.
constexpr char kUpgraded[] = "velmoUpgraded";
// A declared body beyond this is not even drained: the connection is cut at once.
constexpr qint64 kMaxDrainBytes = qint64(64) * 1024 * 1024;

// An unlisted status still gets a phrase: 418 would go out as "418 Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

QString methodName(QHttpServerRequest::Method method) {
    using M = QHttpServerRequest::Method;
    switch (method) {
        case M::Get:
            return u"GET"_s;
        case M::Put:
            return u"PUT"_s;
        case M::Delete:
            return u"DELETE"_s;
        case M::Post:
            return u"POST"_s;
        case M::Head:
            return u"HEAD"_s;
        case M::Options:
            return u"OPTIONS"_s;
        case M::Patch:
            return u"PATCH"_s;
        case M::Connect:
            return u"CONNECT"_s;
        case M::Trace:
            return u"TRACE"_s;
        default:
            return u"?"_s;
    }
}

// Refuses a request whose declared body is too large before the HTTP server buffers it. Its slot
// runs before the server's own because it is connected first.
class CappedTcpServer final : public QTcpServer {
public:
    CappedTcpServer(QString name, qint64 maxBodyBytes, std::optional<QSslConfiguration> tls,
                    QObject* parent)
        : QTcpServer(parent),
          _name(std::move(name)),
          _maxBodyBytes(maxBodyBytes),
          _tls(std::move(tls)) {}

protected:
    void incomingConnection(qintptr handle) override {
        // Over TLS the HTTP server and the guard below read the decrypted stream.
        auto* socket = _tls ? new QSslSocket(this) : new QTcpSocket(this);
        // On failure the socket is deleted before it is queued, so the HTTP server never sees it.
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        if (auto* tlsSocket = qobject_cast<QSslSocket*>(socket)) {
            tlsSocket->setSslConfiguration(*_tls);
            tlsSocket->startServerEncryption();
        }
        // Must stay ahead of addPendingConnection(), which makes the socket available to the HTTP
        // server; that order puts guard() first in line for readyRead.
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { guard(socket); });
        addPendingConnection(socket);
    }

private:
    // Runs on every readyRead. The refused check comes first, so that the rest of a refused body
    // is dropped and never taken for a new request.
    void guard(QTcpSocket* socket) {
        if (socket->property(kRefused).toBool()) {
            drain(socket);
            return;
        }
        if (socket->property(kUpgraded).toBool()) {
            return;
        }
        // Only the head of a new request is looked at; the server opens a transaction once it
        // has started reading one.
        if (socket->isTransactionStarted()) {
            return;
        }
        // Peeking leaves the bytes in the buffer, so the HTTP server can still read an accepted
        // request from its start.
        const auto head = readRequestHead(socket->peek(16 * 1024));
        // A chunked request declares no length to compare and is refused whatever its size. With a
        // limit of 1000, a declared length of 1000 passes and 1001 does not.
        if (!head || (head->declaredLength <= _maxBodyBytes && !head->chunked)) {
            return;
        }
        // Logged like any request: a method token as it is, anything else never verbatim.
        logLine(_name % u' ' % QString::fromLatin1(head->method) % u' ' % head->path % u" 413"_s);
        const QByteArray body = "Request body too large\n";
        socket->write(
            "HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain\r\n"
            "Connection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->setProperty(kRefused, true);
        // The count starts from totalBytes because the peek consumed nothing. A chunked body has
        // no known end, so it starts at 0 and is not waited for.
        socket->setProperty(kRemaining, head->chunked ? 0 : head->totalBytes);
        if (head->chunked || head->declaredLength > kMaxDrainBytes) {
            // Qt sends data already written before it closes, so the refusal still goes out.
            socket->disconnectFromHost();
        }
        drain(socket);
    }

    // Reads and drops what the client still sends, so that it gets to read the refusal before the
    // connection closes.
    static void drain(QTcpSocket* socket) {
        // With 5000 bytes to drop and 2000 buffered, 3000 remain for later readyRead signals; the
        // connection closes when the count reaches 0.
        qint64 remaining = socket->property(kRemaining).toLongLong();
        const qint64 dropped = socket->skip(socket->bytesAvailable());
        // skip() returns -1 on an error, which would otherwise raise the count.
        remaining -= qMax<qint64>(dropped, 0);
        socket->setProperty(kRemaining, remaining);
        if (remaining <= 0) {
            socket->disconnectFromHost();
        }
    }

    QString _name;
    qint64 _maxBodyBytes;
    std::optional<QSslConfiguration> _tls;
};

}  // namespace

HttpReply HttpReply::json(QByteArray body, int status) {
    return HttpReply{status, "application/json", std::move(body), {}};
}

// Appends a newline to the text, which the Content-Length then includes.
HttpReply HttpReply::text(int status, const QByteArray& text) {
    return HttpReply{status, "text/plain; charset=utf-8", text + '\n', {}};
}

HttpReply HttpReply::html(QByteArray body, int status) {
    return HttpReply{status, "text/html; charset=utf-8", std::move(body), {}};
}

HttpReply HttpReply::redirect(const QUrl& to) {
    HttpReply reply{302, "text/plain; charset=utf-8", {}, {}};
    reply.headers.emplaceBack("Location", to.toEncoded());
    reply.headers.emplaceBack("Cache-Control", "no-store");
    return reply;
}

std::optional<QHash<QString, QString>> parseForm(const QHttpServerRequest& request) {
    return parseForm(request.value("content-type"), request.body());
}

// Returns nothing for another content type or a repeated field, while an empty body gives an empty
// map. Only the start of the type is compared, so a charset parameter after it is accepted.
std::optional<QHash<QString, QString>> parseForm(const QByteArray& contentType, QByteArray body) {
    if (!contentType.toLower().startsWith("application/x-www-form-urlencoded")) {
        return std::nullopt;
    }
    // Must come before percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a
    // b+c".
    body.replace('+', ' ');
    QHash<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // Splits at the first equals sign only: "a=b=c" gives the value "b=c", and a bare "a"
        // gives an empty value.
        const qsizetype eq = pair.indexOf('=');
        const QString key = QUrl::fromPercentEncoding(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1));
        // Keys are compared after decoding, so "a=1&%61=2" counts as a repeat.
        if (fields.contains(key)) {
            return std::nullopt;
        }
        fields.insert(key, value);
    }
    return fields;
}

HttpReply oauthError(int status, const QString& error, const QString& description) {
    QJsonObject body{{u"error"_s, error}, {u"error_description"_s, description}};
    return HttpReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

LoopbackHttpServer::LoopbackHttpServer(QString name, qint64 maxBodyBytes, Handler handler,
                                       QObject* parent)
    : QAbstractHttpServer(parent),
      _name(std::move(name)),
      _maxBodyBytes(maxBodyBytes),
      _handler(std::move(handler)) {}

// Returns the port actually bound, which matters when 0 is passed and the system picks one. A
// return of 0 means that listening failed.
quint16 LoopbackHttpServer::start(quint16 port, const std::optional<QSslConfiguration>& tls) {
    auto* server = new CappedTcpServer(_name, _maxBodyBytes, tls, this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

// Returning false makes the base class call missingHandler(). For an upgrade, true means the
// connection goes on as a WebSocket; otherwise it means that a reply has been sent.
bool LoopbackHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (!_upgradeHandler) {
            send(request, socket, HttpReply::text(404, "Not found"));
            return false;
        }
        std::optional<HttpReply> refusal;
        try {
            // An empty result accepts the upgrade. An exception becomes a refusal, so a failing
            // handler never lets a connection through.
            refusal = _upgradeHandler(request);
        } catch (const std::exception&) {
            refusal = HttpReply::text(500, "Internal error");
        }
        if (refusal) {
            send(request, socket, *refusal);
            return false;
        }
        logRequest(request, 101);
        // Without this mark guard() would try to read later WebSocket frames as request heads.
        socket->setProperty(kUpgraded, true);
        return true;
    }
    // Checks the size actually received, because guard() lets a request pass when its peek yields
    // no head.
    if (request.body().size() > _maxBodyBytes) {
        send(request, socket, HttpReply::text(413, "Request body too large"));
        return true;
    }
    HttpReply reply;
    try {
        // Exceptions stop here, and their text goes neither to the client nor to the log.
        reply = _handler(request);
    } catch (const std::exception&) {
        reply = HttpReply::text(500, "Internal error");
    }
    send(request, socket, reply);
    return true;
}

void LoopbackHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // A refused upgrade has already been answered.
    if (socket->property(kRefused).toBool()) {
        socket->disconnectFromHost();
        return;
    }
    send(request, socket, HttpReply::text(404, "Not found"));
}

// Header values are copied unescaped, so they must not contain line breaks. The explicit
// Content-Length tells the client where the body ends on a connection that stays open.
void LoopbackHttpServer::send(const QHttpServerRequest& request, QTcpSocket* socket,
                              const HttpReply& reply) {
    logRequest(request, reply.status);
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) {
        out += "Content-Type: " + reply.contentType + "\r\n";
    }
    for (const auto& [key, value] : reply.headers) {
        out += key + ": " + value + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    socket->write(out);
    // An upgrade request that gets an ordinary reply ends its connection. The mark tells
    // missingHandler() not to answer twice and guard() to drop further input.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        socket->setProperty(kRefused, true);
        socket->disconnectFromHost();
    }
}

// Logs the path without the query, which can carry codes or other secrets.
void LoopbackHttpServer::logRequest(const QHttpServerRequest& request, int status) const {
    // Encoded, so that a path cannot forge log lines.
    logLine(_name % u' ' % methodName(request.method()) % u' ' %
            request.url().path(QUrl::FullyEncoded) % u' ' % QString::number(status));
}

}  // namespace velmo::devstack
