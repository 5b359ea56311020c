// Every token the stand-in issues, all HS256 JWTs under the one key: Google's access and ID
// tokens, Keycloak's access and refresh tokens and the backend's access tokens. Each kind has its
// own issuer and "typ", so one kind never passes for another.
#pragma once

#include "jwt.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmo::devstack {

// The company's Keycloak realm and the client the desktop program signs in as.
inline const QString kKeycloakRealm = QStringLiteral("corvane-group");
inline const QString kKeycloakClientId = QStringLiteral("corvane-group-mobile");

struct KeycloakPair {
    QString accessToken;
    QString refreshToken;
    qint64 accessLifetime = 0;
    qint64 refreshLifetime = 0;
    QString sessionState;
};

struct BackendAccess {
    qint64 sessionId = 0;
    QString jti;
    qint64 expires = 0;
};

class Tokens final {
public:
    // Keycloak's access tokens live as long as a default realm's.
    static constexpr qint64 kKeycloakAccessLifetime = 300;
    static constexpr qint64 kGoogleAccessLifetime = 3599;

    Tokens(Jwt jwt, qint64 refreshLifetime)
        : _jwt(std::move(jwt)), _refreshLifetime(refreshLifetime) {}

    void setKeycloakIssuer(const QString& issuer) { _keycloakIssuer = issuer; }
    [[nodiscard]] QString keycloakIssuer() const { return _keycloakIssuer; }

    [[nodiscard]] QString googleAccess(const QString& email, const QString& clientId) const;
    [[nodiscard]] QString googleIdToken(const QString& email, const QString& name,
                                        const QString& clientId) const;
    // The e-mail address a valid, unexpired Google access token was issued for, when it was
    // issued to `audience`.
    [[nodiscard]] std::optional<QString> verifyGoogleAccess(const QString& token,
                                                            const QString& audience) const;

    [[nodiscard]] KeycloakPair keycloakPair(const QString& email) const;
    // The claims of a valid, unexpired Keycloak token of the given "typ" ("Bearer", "Refresh").
    [[nodiscard]] std::optional<QJsonObject> verifyKeycloak(const QString& token,
                                                            const QString& type) const;

    [[nodiscard]] QString backendAccess(const BackendAccess& access, qint64 employeeId,
                                        qint64 issuedAt) const;
    // A backend access token with a valid signature, whether expired or not.
    [[nodiscard]] std::optional<BackendAccess> readBackendAccess(const QString& token) const;

    [[nodiscard]] static QString newId();
    [[nodiscard]] static qint64 now();

private:
    Jwt _jwt;
    qint64 _refreshLifetime;
    QString _keycloakIssuer;
};

}  // namespace velmo::devstack
