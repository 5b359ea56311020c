#include "core/platform/google_sign_in/loopback_redirect_listener.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxRequestBytes = 16 * 1024;
constexpr std::chrono::seconds connectionLifetime{15};

QByteArray page(const QString& title, const QString& text) {
    const QString html =
        u"<!doctype html><html><head><meta charset=\"utf-8\"><title>Velmo</title>"
        "<style>body{font-family:Manrope,Segoe UI,Roboto,sans-serif;background:#fafafa;"
        "color:#353535;display:flex;align-items:center;justify-content:center;height:100vh;"
        "margin:0}main{background:#fff;border-radius:12px;box-shadow:0 4px 16px "
        "rgba(0,0,0,.06);padding:40px 48px;max-width:420px;text-align:center}"
        "h1{font-size:20px;margin:0 0 12px}p{margin:0;color:#767676;line-height:1.5}</style>"
        "</head><body><main><h1>"_s +
        title.toHtmlEscaped() + u"</h1><p>"_s + text.toHtmlEscaped() +
        u"</p></main></body></html>"_s;
    return html.toUtf8();
}

void respond(QTcpSocket* socket, int status, const QByteArray& body) {
    const QByteArray reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : "Not Found";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

}  // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QString expectedState,
                                                   std::shared_ptr<const Clock> clock,
                                                   QObject* parent)
    : QObject(parent),
      _expectedState(std::move(expectedState)),
      _clock(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
    connect(&_server, &QTcpServer::newConnection, this, &LoopbackRedirectListener::admit);
    _lifetime.setSingleShot(true);
    connect(&_lifetime, &QTimer::timeout, this, [this] { finish(Ending::expired); });
}

bool LoopbackRedirectListener::listen(std::chrono::milliseconds lifetime) {
    if (!_server.listen(QHostAddress::LocalHost, 0)) {
        return false;
    }
    _lifetime.start(lifetime);
    return true;
}

void LoopbackRedirectListener::cancel() {
    finish(Ending::cancelled);
}

void LoopbackRedirectListener::finish(Ending ending) {
    if (_ending != Ending::pending) {
        return;
    }
    _ending = ending;
    _lifetime.stop();
    _roomTimer.reset();
    _server.close();
    Q_EMIT finished();
}

QString LoopbackRedirectListener::redirectUri() const {
    return u"http://127.0.0.1:"_s + QString::number(_server.serverPort()) + u'/';
}

void LoopbackRedirectListener::admit() {
    // A connection served or closed while room is made calls back here; the loop below goes on.
    if (_admitting) {
        return;
    }
    _admitting = true;
    _roomTimer.reset();
    while (_ending == Ending::pending && _server.hasPendingConnections()) {
        if (!makeRoom()) {
            const auto wait = _waiting.first().since + idleGrace - _clock->steadyNow();
            _roomTimer = _clock->startTimer(std::chrono::ceil<std::chrono::milliseconds>(wait),
                                            [this] { admit(); });
            break;
        }
        if (_ending == Ending::pending) {
            take(_server.nextPendingConnection());
        }
    }
    _admitting = false;
}

bool LoopbackRedirectListener::makeRoom() {
    const auto prune = [this] {
        _waiting.removeIf([](const Waiting& entry) {
            return !entry.socket || entry.socket->state() != QAbstractSocket::ConnectedState;
        });
    };
    prune();
    if (_waiting.size() < maxWaitingConnections) {
        return true;
    }
    // The browser may have sent its redirect just before a flood of connections came in, and
    // the event loop has not read it yet: read what has arrived before anything is dropped.
    for (const Waiting& entry : QList<Waiting>(_waiting)) {
        if (entry.socket) {
            (void)entry.socket->waitForReadyRead(0);  // polls; readyRead serves a whole request
        }
        if (_ending != Ending::pending) {
            return true;
        }
    }
    prune();
    if (_waiting.size() < maxWaitingConnections) {
        return true;
    }
    // The oldest, so never the newest; and only once it has had its time to speak.
    if (_clock->steadyNow() - _waiting.first().since < idleGrace) {
        return false;
    }
    if (QTcpSocket* oldest = _waiting.takeFirst().socket) {
        oldest->disconnect(this);
        oldest->abort();
        oldest->deleteLater();
    }
    return true;
}

void LoopbackRedirectListener::take(QTcpSocket* socket) {
    _waiting.append({socket, _clock->steadyNow()});
    // Sockets outlive the listener just long enough to deliver their page.
    socket->setParent(nullptr);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // The socket's own timer goes with it: a delivered page leaves nothing to wake the
    // program later.
    auto* lifetime = new QTimer(socket);
    lifetime->setSingleShot(true);
    connect(lifetime, &QTimer::timeout, socket, &QObject::deleteLater);
    lifetime->start(connectionLifetime);
    connect(socket, &QIODevice::readyRead, this, [this, socket] { read(socket); });
    // Room for the next one in the queue.
    connect(socket, &QAbstractSocket::disconnected, this, &LoopbackRedirectListener::admit);
    // What arrived while it was queued has been read already and signals nothing more.
    if (socket->bytesAvailable() > 0) {
        read(socket);
    }
}

void LoopbackRedirectListener::read(QTcpSocket* socket) {
    const QByteArray received = socket->peek(maxRequestBytes + 1);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd >= 0) {
        release(socket);
        handle(socket, received.first(headEnd + 4));
    } else if (received.size() > maxRequestBytes) {
        release(socket);
        socket->abort();
    } else {
        return;
    }
    admit();
}

void LoopbackRedirectListener::release(QTcpSocket* socket) {
    socket->disconnect(this);
    _waiting.removeIf([socket](const Waiting& entry) { return entry.socket == socket; });
}

RedirectRequest readRedirectRequest(QByteArrayView head, const QString& expectedState) {
    const qsizetype lineEnd = head.indexOf("\r\n");
    const auto parts = head.first(lineEnd < 0 ? head.size() : lineEnd).toByteArray().split(' ');
    RedirectRequest read;
    if (parts.size() != 3 || parts.at(0) != "GET") {
        return read;
    }
    const QUrl target(QString::fromLatin1(parts.at(1)));
    const QUrlQuery params(target);
    if (target.path() != u"/"_s) {
        read.kind = RedirectRequest::Kind::notFound;
        return read;
    }
    if (params.queryItemValue(u"state"_s, QUrl::FullyDecoded) != expectedState) {
        read.kind = RedirectRequest::Kind::foreign;
        return read;
    }
    read.kind = RedirectRequest::Kind::redirect;
    const QString code = params.queryItemValue(u"code"_s, QUrl::FullyDecoded);
    if (params.hasQueryItem(u"error"_s) || code.isEmpty()) {
        read.redirect.error = params.hasQueryItem(u"error"_s)
                                  ? params.queryItemValue(u"error"_s, QUrl::FullyDecoded)
                                  : u"missing_code"_s;
    } else {
        read.redirect.code = code;
    }
    return read;
}

void LoopbackRedirectListener::handle(QTcpSocket* socket, const QByteArray& request) {
    const RedirectRequest read = _ending != Ending::pending
                                     ? RedirectRequest{}
                                     : readRedirectRequest(request, _expectedState);
    switch (read.kind) {
        case RedirectRequest::Kind::malformed:
            respond(socket, 400, page(u"Something went wrong"_s, u"Please return to Velmo."_s));
            return;
        case RedirectRequest::Kind::notFound:
            respond(socket, 404, page(u"Not found"_s, QString()));
            return;
        case RedirectRequest::Kind::foreign:
            // Keep waiting for the real answer.
            respond(socket, 400,
                    page(u"This sign-in link is not valid"_s, u"Please start again from Velmo."_s));
            return;
        case RedirectRequest::Kind::redirect:
            break;
    }
    if (read.redirect.code) {
        respond(socket, 200,
                page(u"You're signed in"_s, u"You can close this tab and return to Velmo."_s));
    } else {
        respond(socket, 200,
                page(u"Sign-in cancelled"_s, u"You can close this tab and return to Velmo."_s));
    }
    _result = read.redirect;
    finish(Ending::redirected);
}

}  // namespace velmo::core
