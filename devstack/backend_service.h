// The company backend: the RPC calls the program makes, with real authorisation over the store,
// the streaming connection at "/websocket", profile pictures, the update feeds with a signed sample
// installer once a release is published, and the test controls under "/_control/".
#pragma once

#include "loopback_http_server.h"
#include "release_signer.h"

#include <QHash>
#include <QJsonObject>

#include <functional>
#include <optional>
#include <variant>

class QWebSocket;

namespace velmo::devstack {

class StreamHub;
class Store;
class Tokens;
struct Session;
struct Employee;

class BackendService final {
public:
    // `installerRecord` is the file the sample installer appends to when it runs.
    BackendService(Store& store, const Tokens& tokens, StreamHub& streams, qint64 accessTtl,
                   qint64 refreshTtl, std::function<QString()> baseUrl, ReleaseSigner signer,
                   QString installerRecord)
        : _store(store),
          _tokens(tokens),
          _streams(streams),
          _accessTtl(accessTtl),
          _refreshTtl(refreshTtl),
          _baseUrl(std::move(baseUrl)),
          _signer(std::move(signer)),
          _installerRecord(std::move(installerRecord)) {}

    [[nodiscard]] HttpReply handle(const QHttpServerRequest& request);
    // One call of a backend endpoint with its JSON body, after the request's method and content
    // type have been checked.
    [[nodiscard]] HttpReply call(const QString& endpoint, const QByteArray& body);
    // Decides a WebSocket upgrade: only "/websocket" with a valid "auth" query is accepted.
    [[nodiscard]] std::optional<HttpReply> upgrade(const QHttpServerRequest& request) const;
    // Takes over an upgraded connection.
    void acceptStream(std::unique_ptr<QWebSocket> socket);

private:
    struct Failure {
        int remaining = 0;
        int status = 500;
        QByteArray body;
        QByteArray contentType;
    };

    [[nodiscard]] HttpReply rpc(const QString& endpoint, const QHttpServerRequest& request);
    [[nodiscard]] HttpReply control(const QHttpServerRequest& request);
    [[nodiscard]] std::variant<Session, HttpReply> authorize(const QJsonValue& auth,
                                                             bool allowExpired) const;
    [[nodiscard]] HttpReply login(const QJsonObject& body);
    [[nodiscard]] HttpReply refresh(const QJsonObject& body);
    [[nodiscard]] HttpReply logout(const QJsonObject& body);
    [[nodiscard]] HttpReply me(const QJsonObject& body) const;
    [[nodiscard]] HttpReply myDevices(const QJsonObject& body) const;
    [[nodiscard]] QByteArray userJson(const Employee& employee) const;
    [[nodiscard]] HttpReply issueSession(Session session, const QString& email);
    [[nodiscard]] QByteArray appcast(const QByteArray& installerSuffix) const;

    Store& _store;
    const Tokens& _tokens;
    StreamHub& _streams;
    qint64 _accessTtl;
    qint64 _refreshTtl;
    std::function<QString()> _baseUrl;
    QHash<QString, Failure> _failures;
    ReleaseSigner _signer;
    QString _installerRecord;
    std::optional<QString> _publishedRelease;  // the update feed's one release, when published
    QByteArray _installer;                     // its sample installer
    QByteArray _installerSignature;            // and that installer's signature, in base64
};

}  // namespace velmo::devstack
