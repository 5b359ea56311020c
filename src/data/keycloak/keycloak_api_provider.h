// The company's Keycloak: trades a Google access token for Keycloak tokens (token exchange) and
// renews them (refresh grant), over the plain HTTP core.
#pragma once

#include "data/api_core/api_provider_core.h"
#include "data/keycloak/keycloak_session.h"

#include <QString>

namespace velmo::data {

class KeycloakQuery final : public ApiQueryCore {
public:
    static constexpr auto tokenPath = "/auth/realms/corvane-group/protocol/openid-connect/token";
    static constexpr auto clientId = "corvane-group-mobile";

    [[nodiscard]] static KeycloakQuery tokens(const QString& googleAccessToken,
                                              const QString& clientSecret);
    [[nodiscard]] static KeycloakQuery refresh(const QString& refreshToken,
                                               const QString& clientSecret);

private:
    using ApiQueryCore::ApiQueryCore;
};

class KeycloakApiProvider : public ApiProviderCore {
public:
    KeycloakApiProvider(QString keycloakBaseUrl, QString clientSecret,
                        std::shared_ptr<ErrorHandler> errorHandler);

    virtual QCoro::Task<KeycloakSession> startSession(QString googleAccessToken);
    virtual QCoro::Task<KeycloakSession> refreshSession(QString refreshToken);
    // Local only: no credential is kept and nothing is revoked at the server.
    virtual QCoro::Task<void> endSession();

private:
    QString _clientSecret;
};

}  // namespace velmo::data
