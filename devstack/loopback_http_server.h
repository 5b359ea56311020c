// An HTTP server bound to 127.0.0.1 that caps request bodies, answers every request through one
// handler and logs method, path and status of each.
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;

namespace velmo::devstack {

struct HttpReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    [[nodiscard]] static HttpReply json(QByteArray body, int status = 200);
    [[nodiscard]] static HttpReply text(int status, const QByteArray& text);
    [[nodiscard]] static HttpReply html(QByteArray body, int status = 200);
    [[nodiscard]] static HttpReply redirect(const QUrl& to);
};

// The fields of an application/x-www-form-urlencoded body; nothing when a field repeats or the body
// is not of that form.
[[nodiscard]] std::optional<QHash<QString, QString>> parseForm(const QHttpServerRequest& request);
[[nodiscard]] std::optional<QHash<QString, QString>> parseForm(const QByteArray& contentType,
                                                               QByteArray body);

// An OAuth 2.0 error answer: {"error": ..., "error_description": ...}.
[[nodiscard]] HttpReply oauthError(int status, const QString& error, const QString& description);

class LoopbackHttpServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    using Handler = std::function<HttpReply(const QHttpServerRequest&)>;
    // Decides a WebSocket upgrade: nothing accepts it, a reply refuses it.
    using UpgradeHandler = std::function<std::optional<HttpReply>(const QHttpServerRequest&)>;

    LoopbackHttpServer(QString name, qint64 maxBodyBytes, Handler handler,
                       QObject* parent = nullptr);

    void setUpgradeHandler(UpgradeHandler handler) { _upgradeHandler = std::move(handler); }

    // Listens on 127.0.0.1, over TLS when a configuration is given; port 0 lets the system choose.
    // Returns the port, or 0 on failure.
    quint16 start(quint16 port, const std::optional<QSslConfiguration>& tls = std::nullopt);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void send(const QHttpServerRequest& request, QTcpSocket* socket, const HttpReply& reply);
    void logRequest(const QHttpServerRequest& request, int status) const;

    QString _name;
    qint64 _maxBodyBytes;
    Handler _handler;
    UpgradeHandler _upgradeHandler;
};

}  // namespace velmo::devstack
