/*
 * Mints and checks the signed tokens of three issuers through one shared Jwt. The minting methods
 * put an issuer and a "typ" in the claims; the matching readers let Jwt::verify() settle the
 * signature, then compare those claims, so a token signed with the same key is still refused where
 * another kind is expected. Keycloak tokens also depend on the issuer held at that moment, so
 * setKeycloakIssuer() has to come before keycloakPair(), and changing it makes earlier Keycloak
 * tokens fail. Times are whole seconds since the epoch.
 */
#include "tokens.h"

#include <QDateTime>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

const QString kGoogleIssuer = u"https://accounts.google.com"_s;
const QString kBackendIssuer = u"velmo-backend"_s;

// toInteger() falls back to 0 for a fraction, so 1.5 is compared with 0 and refused, while 300
// equals itself. Without this check a malformed "sid" or "exp" would quietly be read as 0.
bool isWholeNumber(const QJsonValue& value) {
    return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

}  // namespace

QString Tokens::newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint64 Tokens::now() {
    return QDateTime::currentSecsSinceEpoch();
}

QString Tokens::googleAccess(const QString& email, const QString& clientId) const {
    // The clock is read once, so "exp" minus "iat" is exactly the lifetime even if a second passes
    // meanwhile.
    const qint64 issued = now();
    return _jwt.sign({{u"iss"_s, kGoogleIssuer},
                      {u"typ"_s, u"google_access"_s},
                      {u"aud"_s, clientId},
                      {u"email"_s, email},
                      {u"scope"_s, u"openid email profile"_s},
                      {u"iat"_s, issued},
                      {u"exp"_s, issued + kGoogleAccessLifetime},
                      {u"jti"_s, newId()}});
}

QString Tokens::googleIdToken(const QString& email, const QString& name,
                              const QString& clientId) const {
    const qint64 issued = now();
    return _jwt.sign({{u"iss"_s, kGoogleIssuer},
                      {u"typ"_s, u"google_id"_s},
                      {u"aud"_s, clientId},
                      {u"sub"_s, email},
                      {u"email"_s, email},
                      {u"email_verified"_s, true},
                      {u"name"_s, name},
                      {u"iat"_s, issued},
                      {u"exp"_s, issued + kGoogleAccessLifetime}});
}

std::optional<QString> Tokens::verifyGoogleAccess(const QString& token,
                                                  const QString& audience) const {
    const auto claims = _jwt.verify(token);
    // An ID token from googleIdToken() has the same issuer and may have the same audience, so
    // "typ" is what keeps it out here. The expiry second itself is already too late: with "exp"
    // 1000 a token passes at 999 and fails at 1000.
    if (!claims || claims->value(u"iss"_s).toString() != kGoogleIssuer ||
        claims->value(u"typ"_s).toString() != u"google_access"_s ||
        claims->value(u"aud"_s).toString() != audience || !isWholeNumber(claims->value(u"exp"_s)) ||
        claims->value(u"exp"_s).toInteger() <= now()) {
        return std::nullopt;
    }
    return claims->value(u"email"_s).toString();
}

KeycloakPair Tokens::keycloakPair(const QString& email) const {
    const qint64 issued = now();
    // Both tokens of the pair carry this one "sid" and the same "iat", which ties them to one
    // session; "jti" is made afresh inside the lambda, so it differs between them.
    const QString sessionState = newId();
    const auto token = [&](const QString& type, qint64 lifetime) {
        return _jwt.sign({{u"iss"_s, _keycloakIssuer},
                          {u"typ"_s, type},
                          {u"azp"_s, kKeycloakClientId},
                          {u"sub"_s, email},
                          {u"email"_s, email},
                          {u"sid"_s, sessionState},
                          {u"iat"_s, issued},
                          {u"exp"_s, issued + lifetime},
                          {u"jti"_s, newId()}});
    };
    return KeycloakPair{token(u"Bearer"_s, kKeycloakAccessLifetime),
                        token(u"Refresh"_s, _refreshLifetime), kKeycloakAccessLifetime,
                        _refreshLifetime, sessionState};
}

// Returns the whole claim set, so the caller can read "sid" or "jti" too. "email" is certain to be
// a string in it, and a refresh token is refused when "Bearer" is asked for.
std::optional<QJsonObject> Tokens::verifyKeycloak(const QString& token, const QString& type) const {
    auto claims = _jwt.verify(token);
    if (!claims || claims->value(u"iss"_s).toString() != _keycloakIssuer ||
        claims->value(u"typ"_s).toString() != type ||
        claims->value(u"azp"_s).toString() != kKeycloakClientId ||
        !claims->value(u"email"_s).isString() || !isWholeNumber(claims->value(u"exp"_s)) ||
        claims->value(u"exp"_s).toInteger() <= now()) {
        return std::nullopt;
    }
    return claims;
}

// Reads no clock: the caller supplies both the issue time and the expiry, and they must be in
// seconds to agree with now(). "sub" is written as text but "sid" as a number, which is the form
// readBackendAccess() insists on.
QString Tokens::backendAccess(const BackendAccess& access, qint64 employeeId,
                              qint64 issuedAt) const {
    return _jwt.sign({{u"iss"_s, kBackendIssuer},
                      {u"typ"_s, u"access"_s},
                      {u"sub"_s, QString::number(employeeId)},
                      {u"sid"_s, access.sessionId},
                      {u"iat"_s, issuedAt},
                      {u"exp"_s, access.expires},
                      {u"jti"_s, access.jti}});
}

// Expiry is not compared with the clock, so a caller that cares must check `expires` itself. The
// employee's id in "sub" is not handed back.
std::optional<BackendAccess> Tokens::readBackendAccess(const QString& token) const {
    const auto claims = _jwt.verify(token);
    if (!claims || claims->value(u"iss"_s).toString() != kBackendIssuer ||
        claims->value(u"typ"_s).toString() != u"access"_s ||
        !isWholeNumber(claims->value(u"sid"_s)) || !isWholeNumber(claims->value(u"exp"_s)) ||
        !claims->value(u"jti"_s).isString()) {
        return std::nullopt;
    }
    return BackendAccess{claims->value(u"sid"_s).toInteger(), claims->value(u"jti"_s).toString(),
                         claims->value(u"exp"_s).toInteger()};
}

}  // namespace velmo::devstack
