/*
 * Plays the Google side of an OAuth authorization-code sign-in with PKCE. authorize() checks a
 * request and parks it in _pending under a random id; the consent page posts that id to decide(),
 * which takes the entry out and goes on to approve() or deny(). approve() stores a code in _codes
 * and sends it to the redirect address, token() trades it once for an access token and an ID
 * token, and userInfo() answers for that access token. handle() drops expired entries from both
 * maps before it routes a request.
 */
#include "google_service.h"

#include "consent_page.h"
#include "store.h"
#include "tokens.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

const QString kAuthorizePath = u"/o/oauth2/v2/auth"_s;
// Serves both as the form's action on the consent page and as the route in handle(), so the two
// cannot drift apart.
const QString kDecisionPath = u"/o/oauth2/v2/auth/decision"_s;
constexpr qint64 kRequestLifetime = 15 * 60;
// Counted from approval, not from the start of the sign-in, so a slow choice on the consent page
// does not shorten the time left to redeem the code.
constexpr qint64 kCodeLifetime = 10 * 60;
// Limits _pending and _codes separately. Redeemed codes count too until they expire, so 1000
// approvals within one code lifetime make the next one fail.
constexpr qsizetype kMaxPending = 1000;

// RFC 7636: 43 to 128 unreserved characters.
bool isPkceText(const QString& text) {
    // Used for the challenge and the verifier alike. An S256 challenge is 32 bytes in unpadded
    // base64url, which is exactly 43 characters and so just meets the lower limit.
    static const QRegularExpression pattern(u"^[A-Za-z0-9\\-._~]{43,128}$"_s);
    return pattern.match(text).hasMatch();
}

// RFC 8252 section 7.3: http on a loopback address with a port.
bool isLoopbackRedirect(const QUrl& url) {
    // QUrl reports port -1 when none is written, so the port test demands an explicit one, even
    // for port 80. host() returns an IPv6 address without its brackets, hence the bare "::1".
    const QString host = url.host();
    return url.isValid() && url.scheme() == u"http"_s && url.port() > 0 &&
           url.userInfo().isEmpty() && url.fragment().isEmpty() &&
           (host == u"127.0.0.1"_s || host == u"::1"_s || host == u"localhost"_s);
}

// Hashes two fresh ids into 32 bytes, which become 43 base64url characters that need no escaping
// in a URL or form. The hash only shapes the text; what makes it unique is newId().
QString randomToken() {
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArray(Tokens::newId().toLatin1() + Tokens::newId().toLatin1()),
            QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString fullName(const Employee& employee) {
    return employee.firstNameEn + u' ' + employee.lastNameEn;
}

}  // namespace

// A known path with the wrong method falls through to the 404 as well: a GET on "/token" is
// answered like an unknown page.
HttpReply GoogleService::handle(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    const auto method = request.method();
    // Runs ahead of the routing so that the size limits count only live entries. There is no timer
    // here, so expired entries stay in memory until the next request arrives.
    forgetExpired();
    if (path == kAuthorizePath &&
        (method == QHttpServerRequest::Method::Get || method == QHttpServerRequest::Method::Post)) {
        return authorize(request);
    }
    if (path == kDecisionPath && method == QHttpServerRequest::Method::Post) {
        return decide(request);
    }
    if (path == u"/token"_s && method == QHttpServerRequest::Method::Post) {
        return token(request);
    }
    if (path == u"/oauth2/v3/userinfo"_s && method == QHttpServerRequest::Method::Get) {
        return userInfo(request);
    }
    if (path == u"/revoke"_s && method == QHttpServerRequest::Method::Post) {
        // Tokens are self-contained here; revoking has nothing to forget.
        return HttpReply::json("{}");
    }
    return HttpReply::html(
        errorPage(u"404. That’s an error."_s, u"The requested URL was not found on this server."_s),
        404);
}

// Ends in one of four ways: an error page, a redirect carrying an error, an immediate decision
// through the auto parameters, or the consent page with the request parked.
HttpReply GoogleService::authorize(const QHttpServerRequest& request) {
    // Parameters come in the query; a POST may carry them (or more) as a form as well.
    QHash<QString, QString> parameters;
    // insert() replaces, so the last of several equal keys in the query wins.
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) {
        parameters.insert(key, value);
    }
    if (request.method() == QHttpServerRequest::Method::Post && !request.body().isEmpty()) {
        const auto form = parseForm(request);
        if (!form) {
            return HttpReply::html(
                errorPage(u"400. That’s an error."_s, u"The request is malformed."_s), 400);
        }
        // Form fields override query parameters of the same name.
        parameters.insert(*form);
    }
    // A missing parameter reads as an empty string and so fails the comparisons below like a wrong
    // value would.
    const auto value = [&](const QString& key) { return parameters.value(key); };
    // Errors about the client or the redirect are shown here: redirecting would trust them.
    if (value(u"client_id"_s) != _clientId) {
        return HttpReply::html(
            errorPage(u"Access blocked: authorization error"_s,
                      u"Error 401: invalid_client. The OAuth client was not found."_s),
            401);
    }
    // Strict parsing makes a malformed address invalid instead of repairing it. token() parses its
    // copy in the same mode, so the two can be compared.
    const QUrl redirectUri(value(u"redirect_uri"_s), QUrl::StrictMode);
    if (!isLoopbackRedirect(redirectUri)) {
        return HttpReply::html(
            errorPage(u"Access blocked: this app’s request is invalid"_s,
                      u"Error 400: redirect_uri_mismatch. Installed applications must use a "
                      "loopback redirect URI (http://127.0.0.1:<port>/…)."_s),
            400);
    }
    // Filled in before the remaining checks because redirectBack() needs the address and the state
    // to report their failures.
    AuthRequest authRequest{redirectUri, value(u"state"_s), value(u"code_challenge"_s),
                            value(u"scope"_s), Tokens::now() + kRequestLifetime};
    if (value(u"response_type"_s) != u"code"_s) {
        return redirectBack(authRequest, {{u"error"_s, u"unsupported_response_type"_s}});
    }
    if (value(u"code_challenge_method"_s) != u"S256"_s || !isPkceText(authRequest.challenge)) {
        return redirectBack(authRequest, {{u"error"_s, u"invalid_request"_s},
                                          {u"error_description"_s,
                                           u"PKCE with code_challenge_method S256 is required"_s}});
    }
    // Tested before auto_approve, so denial wins when both are set. Both come after the PKCE
    // check, so an automatic sign-in needs a valid challenge too.
    if (value(u"auto_deny"_s) == u"1"_s) {
        return deny(authRequest);
    }
    // login_hint stands in for the account choice; if it matches no employee, approve() sends
    // access_denied back.
    if (value(u"auto_approve"_s) == u"1"_s) {
        return approve(authRequest, value(u"login_hint"_s));
    }
    // Checked only here because the automatic paths above never add to _pending.
    if (_pending.size() >= kMaxPending) {
        return HttpReply::html(errorPage(u"429. That’s an error."_s,
                                         u"Too many sign-ins are waiting. Try again later."_s),
                               429);
    }
    const QString requestId = randomToken();
    _pending.insert(requestId, authRequest);

    QList<ConsentAccount> accounts;
    for (const Employee& employee : _store.employees()) {
        // An employee without a position, or with an id the store does not find, is still listed,
        // with an empty position line.
        const auto position = employee.jobPositionId
                                  ? _store.named(NamedTable::jobPosition, *employee.jobPositionId)
                                  : std::nullopt;
        // Asks for the backend URL on each use, since it is not yet known when this service is
        // built. The URL ends in a slash, so the path is appended directly.
        accounts.append({fullName(employee), employee.firstNameRu + u' ' + employee.lastNameRu,
                         employee.email, position ? position->value : QString(),
                         employee.hasPicture ? _backendUrl() + u"avatars/"_s +
                                                   QString::number(employee.id) + u"-mini.png"_s
                                             : QString()});
    }
    HttpReply reply = HttpReply::html(
        consentPage(requestId, kDecisionPath,
                    redirectUri.host() + u':' + QString::number(redirectUri.port()), accounts));
    // The page holds an id that works once; a cached copy would post an id that has already been
    // used.
    reply.headers.emplaceBack("Cache-Control", "no-store");
    return reply;
}

HttpReply GoogleService::decide(const QHttpServerRequest& request) {
    const auto form = parseForm(request);
    if (!form) {
        return HttpReply::html(
            errorPage(u"400. That’s an error."_s, u"The request is malformed."_s), 400);
    }
    const QString requestId = form->value(u"request"_s);
    // Covers expired, already answered and unknown ids alike. A missing field gives an empty id,
    // which randomToken() never produces.
    if (!_pending.contains(requestId)) {
        return HttpReply::html(errorPage(u"This sign-in has expired"_s,
                                         u"Go back to Velmo Desktop and sign in again."_s),
                               400);
    }
    // Each request is answered once.
    const AuthRequest authRequest = _pending.take(requestId);
    // Only the exact word "approve" approves; a missing or different value counts as a denial.
    if (form->value(u"decision"_s) == u"approve"_s) {
        return approve(authRequest, form->value(u"email"_s));
    }
    return deny(authRequest);
}

// Looks the address up itself because it comes from a form field or from login_hint. Failures go
// back to the application as a redirect, not as an error page.
HttpReply GoogleService::approve(const AuthRequest& request, const QString& email) {
    if (!_store.employeeByEmail(email)) {
        return redirectBack(request, {{u"error"_s, u"access_denied"_s},
                                      {u"error_description"_s, u"Unknown account"_s}});
    }
    if (_codes.size() >= kMaxPending) {
        return redirectBack(request, {{u"error"_s, u"temporarily_unavailable"_s}});
    }
    const QString code = u"4/"_s + randomToken();
    AuthRequest issued = request;
    // Restarts the clock on a copy of the request. A request made at 1000 would lapse at 1900;
    // approved at 1800, its code lasts until 2400.
    issued.expires = Tokens::now() + kCodeLifetime;
    _codes.insert(code, IssuedCode{issued, email, false});
    // An empty scope is reported as the default set. The stored request keeps the empty value, so
    // token() has to apply the same default again.
    QString scope = request.scope;
    if (scope.isEmpty()) {
        scope = u"openid email profile"_s;
    }
    return redirectBack(request, {{u"code"_s, code}, {u"scope"_s, scope}});
}

HttpReply GoogleService::deny(const AuthRequest& request) {
    return redirectBack(request, {{u"error"_s, u"access_denied"_s}});
}

HttpReply GoogleService::redirectBack(const AuthRequest& request,
                                      const QList<std::pair<QString, QString>>& items) {
    QUrl target = request.redirectUri;
    // Starts from the query already in the redirect address, so the application's own parameters
    // are kept and the new ones follow them.
    QUrlQuery query(target);
    for (const auto& [key, value] : items) {
        // Encoded beforehand so that reserved characters in a value cannot split or alter the
        // query: "a+b&c" is sent as "a%2Bb%26c", and the slash in a code becomes "%2F".
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    // Returned with its value unchanged so that the application can match the answer to its
    // request; left out if none was sent.
    if (!request.state.isEmpty()) {
        query.addQueryItem(u"state"_s, QString::fromLatin1(QUrl::toPercentEncoding(request.state)));
    }
    target.setQuery(query);
    return HttpReply::redirect(target);
}

// The order of the checks decides what an error costs. A wrong client or grant type leaves the
// code usable, while a wrong redirect address or verifier uses it up.
HttpReply GoogleService::token(const QHttpServerRequest& request) {
    const auto form = parseForm(request);
    if (!form) {
        return oauthError(400, u"invalid_request"_s, u"Malformed form body"_s);
    }
    // The secret is compared only when one is configured; the client id must match in either case.
    if (form->value(u"client_id"_s) != _clientId ||
        (!_clientSecret.isEmpty() && form->value(u"client_secret"_s) != _clientSecret)) {
        return oauthError(401, u"invalid_client"_s, u"The OAuth client was not found."_s);
    }
    if (form->value(u"grant_type"_s) != u"authorization_code"_s) {
        return oauthError(400, u"unsupported_grant_type"_s, u"Invalid grant_type"_s);
    }
    const auto found = _codes.find(form->value(u"code"_s));
    // Expiry is tested again because the clock may have moved on since the sweep in handle(). A
    // code is already invalid at the very moment it expires.
    if (found == _codes.end() || found->request.expires <= Tokens::now()) {
        return oauthError(400, u"invalid_grant"_s, u"Malformed auth code."_s);
    }
    // A code is good once; a replay fails like an unknown one.
    if (found->used) {
        return oauthError(400, u"invalid_grant"_s, u"Bad Request"_s);
    }
    // Set before the checks below, so a failed attempt cannot be repeated with another verifier.
    // The entry stays in the map until it expires, which is how a replay is recognised.
    found->used = true;
    if (QUrl(form->value(u"redirect_uri"_s), QUrl::StrictMode) != found->request.redirectUri) {
        return oauthError(400, u"redirect_uri_mismatch"_s, u"Bad Request"_s);
    }
    const QString verifier = form->value(u"code_verifier"_s);
    // Repeats the client's S256 step: SHA-256 over the verifier's characters, then unpadded
    // base64url. toLatin1() would lose characters outside Latin-1, but isPkceText() below refuses
    // such a verifier whatever its hash.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (!isPkceText(verifier) || expected != found->request.challenge) {
        return oauthError(400, u"invalid_grant"_s, u"Invalid code verifier."_s);
    }
    // Looked up again because the account may have gone from the store since the approval. The
    // tokens then carry the address as the store has it, not as it was typed.
    const auto employee = _store.employeeByEmail(found->email);
    if (!employee) {
        return oauthError(400, u"invalid_grant"_s, u"Account not found."_s);
    }
    QString scope = found->request.scope;
    if (scope.isEmpty()) {
        scope = u"openid email profile"_s;
    }
    const QJsonObject body{
        {u"access_token"_s, _tokens.googleAccess(employee->email, _clientId)},
        {u"expires_in"_s, Tokens::kGoogleAccessLifetime},
        {u"scope"_s, scope},
        {u"token_type"_s, u"Bearer"_s},
        {u"id_token"_s, _tokens.googleIdToken(employee->email, fullName(*employee), _clientId)},
    };
    HttpReply reply = HttpReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Keeps the tokens out of HTTP caches.
    reply.headers.emplaceBack("Cache-Control", "no-store");
    return reply;
}

HttpReply GoogleService::userInfo(const QHttpServerRequest& request) const {
    const QByteArray authorization = request.value("authorization");
    // The prefix "Bearer " is seven characters long, hence mid(7). A missing header fails the
    // prefix test and ends in the same 401 as a bad token or a vanished employee.
    const auto email =
        authorization.startsWith("Bearer ")
            ? _tokens.verifyGoogleAccess(QString::fromLatin1(authorization.mid(7)), _clientId)
            : std::nullopt;
    const auto employee = email ? _store.employeeByEmail(*email) : std::nullopt;
    if (!employee) {
        HttpReply reply = oauthError(401, u"invalid_token"_s, u"Invalid Credentials"_s);
        reply.headers.emplaceBack("WWW-Authenticate", "Bearer error=\"invalid_token\"");
        return reply;
    }
    // The address doubles as the subject, so an employee whose address changes appears to clients
    // as a different user.
    QJsonObject body{{u"sub"_s, employee->email},
                     {u"email"_s, employee->email},
                     {u"email_verified"_s, true},
                     {u"name"_s, fullName(*employee)},
                     {u"given_name"_s, employee->firstNameEn},
                     {u"family_name"_s, employee->lastNameEn}};
    if (employee->hasPicture) {
        const QString picture =
            _backendUrl() + u"avatars/"_s + QString::number(employee->id) + u".png"_s;
        body.insert(u"picture"_s, picture);
    }
    return HttpReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// An entry goes as soon as its expiry is reached, redeemed codes included. After that a replayed
// code gets the answer for an unknown one.
void GoogleService::forgetExpired() {
    const qint64 now = Tokens::now();
    _pending.removeIf([now](const auto& it) { return it.value().expires <= now; });
    _codes.removeIf([now](const auto& it) { return it.value().request.expires <= now; });
}

}  // namespace velmo::devstack
