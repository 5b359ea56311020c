/*
 * Answers token requests for one realm and one confidential client. A request passes through path,
 * method, form and credential checks, then goes by grant type to the exchange of a Google token or
 * to a refresh. Both paths end in an e-mail address that must belong to an employee in the store,
 * and both build their answer in the same place. The service changes none of its own fields, so
 * requests do not depend on each other here.
 */
#include "keycloak_service.h"

#include "store.h"
#include "tokens.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

const QString kTokenPath =
    u"/auth/realms/"_s + kKeycloakRealm + u"/protocol/openid-connect/token"_s;

}  // namespace

// The first failing check decides the answer: 404 for another path, 405 for another method, 400
// for an unusable form, 401 for wrong client credentials. A bad grant type is therefore reported
// only to a caller that knows the client secret.
HttpReply KeycloakService::handle(const QHttpServerRequest& request) const {
    if (request.url().path() != kTokenPath) {
        return HttpReply::json(R"({"error":"Unable to find matching target resource method"})",
                               404);
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        return HttpReply::json(R"({"error":"HTTP 405 Method Not Allowed"})", 405);
    }
    const auto form = parseForm(request);
    if (!form) {
        return oauthError(400, u"invalid_request"_s,
                          u"Expected a form-encoded body without repeated parameters"_s);
    }
    // The confidential client's credentials are checked before anything else, as Keycloak does.
    if (form->value(u"client_id"_s) != kKeycloakClientId ||
        form->value(u"client_secret"_s) != _clientSecret) {
        return oauthError(401, u"unauthorized_client"_s,
                          u"Invalid client or Invalid client credentials"_s);
    }
    const QString grant = form->value(u"grant_type"_s);
    if (grant == u"urn:ietf:params:oauth:grant-type:token-exchange"_s) {
        return exchange(*form);
    }
    if (grant == u"refresh_token"_s) {
        return refresh(*form);
    }
    // A missing field reads as an empty string, so an absent grant_type and an empty one get the
    // same answer.
    if (grant.isEmpty()) {
        return oauthError(400, u"invalid_request"_s, u"Missing form parameter: grant_type"_s);
    }
    return oauthError(400, u"unsupported_grant_type"_s, u"Unsupported grant_type"_s);
}

// The parameter checks run before the token is verified, so a malformed request gets
// invalid_request and only a well-formed one can get invalid_token.
HttpReply KeycloakService::exchange(const QHash<QString, QString>& form) const {
    const QString subject = form.value(u"subject_token"_s);
    if (subject.isEmpty()) {
        return oauthError(400, u"invalid_request"_s, u"subject_token parameter is required"_s);
    }
    if (form.value(u"subject_issuer"_s) != u"google"_s) {
        return oauthError(400, u"invalid_request"_s, u"Invalid subject_issuer parameter"_s);
    }
    if (form.value(u"subject_token_type"_s) != u"urn:ietf:params:oauth:token-type:access_token"_s) {
        return oauthError(400, u"invalid_request"_s, u"Invalid token type, must be access token"_s);
    }
    // The desktop client's secret is compiled into every copy of the program, so it proves
    // nothing: the token must have been issued to the company's own Google client, or any app an
    // employee once approved could trade its token for a company session.
    const auto email = _tokens.verifyGoogleAccess(subject, _googleClientId);
    if (!email) {
        return oauthError(400, u"invalid_token"_s, u"invalid token"_s);
    }
    // The realm only knows the company's employees.
    if (!_store.employeeByEmail(*email)) {
        return oauthError(400, u"invalid_token"_s, u"user not found"_s);
    }
    return tokensFor(*email);
}

// Verifies the refresh token, then looks its e-mail up in the store again. Someone removed from
// the store since the token was issued therefore gets invalid_grant, even if the token itself
// still verifies.
HttpReply KeycloakService::refresh(const QHash<QString, QString>& form) const {
    const QString token = form.value(u"refresh_token"_s);
    if (token.isEmpty()) {
        return oauthError(400, u"invalid_request"_s, u"Missing form parameter: refresh_token"_s);
    }
    const auto claims = _tokens.verifyKeycloak(token, u"Refresh"_s);
    if (!claims) {
        return oauthError(400, u"invalid_grant"_s, u"Invalid refresh token"_s);
    }
    const QString email = claims->value(u"email"_s).toString();
    if (!_store.employeeByEmail(email)) {
        return oauthError(400, u"invalid_grant"_s, u"User not found"_s);
    }
    return tokensFor(email);
}

// Used by both grants, so a refresh also returns a refresh token, not just an access token.
// Tokens, lifetimes and session state come from one pair and must stay together, since the client
// plans its next refresh by these numbers.
HttpReply KeycloakService::tokensFor(const QString& email) const {
    const KeycloakPair pair = _tokens.keycloakPair(email);
    const QJsonObject body{
        {u"access_token"_s, pair.accessToken},
        {u"expires_in"_s, pair.accessLifetime},
        {u"refresh_expires_in"_s, pair.refreshLifetime},
        {u"refresh_token"_s, pair.refreshToken},
        {u"token_type"_s, u"Bearer"_s},
        {u"not-before-policy"_s, 0},
        {u"session_state"_s, pair.sessionState},
        {u"scope"_s, u"email profile"_s},
    };
    HttpReply reply = HttpReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Keeps caches from storing a body that contains tokens.
    reply.headers.emplaceBack("Cache-Control", "no-store");
    return reply;
}

}  // namespace velmo::devstack
