// Keycloak's token endpoint for the realm "corvane-group": the token-exchange grant (a Google
// access token issued by the Google stand-in to the company's desktop client, for Keycloak tokens)
// and the refresh grant, answering and failing as Keycloak does.
#pragma once

#include "loopback_http_server.h"

namespace velmo::devstack {

class Store;
class Tokens;

class KeycloakService final {
public:
    // `googleClientId`: the only Google client whose tokens may be exchanged.
    KeycloakService(Store& store, const Tokens& tokens, QString clientSecret,
                    QString googleClientId)
        : _store(store),
          _tokens(tokens),
          _clientSecret(std::move(clientSecret)),
          _googleClientId(std::move(googleClientId)) {}

    [[nodiscard]] HttpReply handle(const QHttpServerRequest& request) const;

private:
    [[nodiscard]] HttpReply exchange(const QHash<QString, QString>& form) const;
    [[nodiscard]] HttpReply refresh(const QHash<QString, QString>& form) const;
    [[nodiscard]] HttpReply tokensFor(const QString& email) const;

    Store& _store;
    const Tokens& _tokens;
    QString _clientSecret;
    QString _googleClientId;
};

}  // namespace velmo::devstack
