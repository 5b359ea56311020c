// Google's OAuth 2.0 for installed applications (RFC 8252, PKCE S256): the authorization
// endpoint with its account chooser, and the token endpoint. Consent can also be given in one
// request: the authorization URL with login_hint=<e-mail>&auto_approve=1 (or auto_deny=1) answers
// with the redirect at once.
#pragma once

#include "loopback_http_server.h"

#include <QDateTime>
#include <QHash>
#include <QUrl>

namespace velmo::devstack {

class Store;
class Tokens;

class GoogleService final {
public:
    GoogleService(Store& store, const Tokens& tokens, QString clientId, QString clientSecret,
                  std::function<QString()> backendUrl)
        : _store(store),
          _tokens(tokens),
          _clientId(std::move(clientId)),
          _clientSecret(std::move(clientSecret)),
          _backendUrl(std::move(backendUrl)) {}

    [[nodiscard]] HttpReply handle(const QHttpServerRequest& request);

private:
    struct AuthRequest {
        QUrl redirectUri;
        QString state, challenge, scope;
        qint64 expires = 0;
    };
    struct IssuedCode {
        AuthRequest request;
        QString email;
        bool used = false;
    };

    [[nodiscard]] HttpReply authorize(const QHttpServerRequest& request);
    [[nodiscard]] HttpReply decide(const QHttpServerRequest& request);
    [[nodiscard]] HttpReply token(const QHttpServerRequest& request);
    [[nodiscard]] HttpReply userInfo(const QHttpServerRequest& request) const;
    [[nodiscard]] HttpReply approve(const AuthRequest& request, const QString& email);
    [[nodiscard]] static HttpReply deny(const AuthRequest& request);
    [[nodiscard]] static HttpReply redirectBack(const AuthRequest& request,
                                                const QList<std::pair<QString, QString>>& items);
    void forgetExpired();

    Store& _store;
    const Tokens& _tokens;
    QString _clientId;
    QString _clientSecret;
    std::function<QString()> _backendUrl;
    QHash<QString, AuthRequest> _pending;
    QHash<QString, IssuedCode> _codes;
};

}  // namespace velmo::devstack
