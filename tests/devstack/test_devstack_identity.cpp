// The Keycloak and Google stand-ins over loopback: both Keycloak grants with good and bad input,
// and Google's code flow with PKCE, its refusals and its consent page.
#include "devstack_fixture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using velmo::test::DevStackProcess;
using velmo::test::HttpResult;

namespace {

// Drives one running DevStackProcess over HTTP and checks what its Google and Keycloak endpoints
// answer. authorizeUrl() builds a consent request that is good unless a test changes it,
// approvedCode() takes the code out of the resulting redirect, and redeem() trades that code at
// the token endpoint. The refusal tests are data-driven: they start from a good request, spoil a
// value and compare the status and the error name. The stack is started once in initTestCase() and
// shared, so the tests fetch their own codes and tokens, which matters because a code can be spent
// only once.
const QString kAnna = u"anna.ivanova@corvane.com"_s;
// PKCE asks for a verifier of 43 to 128 characters. This one has 49, so the "wrong verifier" row,
// which appends one character, still has a legal length and fails only on the mismatch.
const QString kVerifier = u"verifier-of-this-test-0123456789-abcdefghijklmnop"_s;
// The port is required: the "loopback without port" row shows the same host being refused without
// one. The tests read the redirect from the response and open no listener here.
const QString kRedirect = u"http://127.0.0.1:51234/oauth/callback"_s;
// Holds characters with a meaning in a query. Without encoding, the & would split it into
// "state=st/ate+with" and a separate "odd=chars", so getting it back whole proves the encoding on
// both sides.
const QString kState = u"st/ate+with&odd=chars"_s;

}  // namespace

using Fields = QList<std::pair<QString, QString>>;
// Lets Qt Test store a Fields value in a data column and fetch it again. The alias is needed
// because the macro would take the comma inside the pair type as an argument separator.
Q_DECLARE_METATYPE(Fields)

class TestDevStackIdentity : public QObject {
    Q_OBJECT

    DevStackProcess _stack;

    // Applies the changes in order to a complete, valid request. A key that is present gets the
    // new value, an unknown key is added, and a null value drops the key. For example
    // {"auto_approve", "1"} adds a parameter, while {"code_challenge", QString()} sends the
    // request without a challenge.
    QUrl authorizeUrl(const QList<std::pair<QString, QString>>& changes) const {
        QUrlQuery query;
        QList<std::pair<QString, QString>> items{
            {u"client_id"_s, DevStackProcess::googleClientId()},
            {u"redirect_uri"_s, kRedirect},
            {u"response_type"_s, u"code"_s},
            {u"scope"_s, u"openid email profile"_s},
            {u"state"_s, kState},
            {u"code_challenge"_s, DevStackProcess::pkceChallenge(kVerifier)},
            {u"code_challenge_method"_s, u"S256"_s}};
        for (const auto& change : changes) {
            const auto& [key, value] = change;
            // The old entry goes first, so a key is never sent twice and the last change to it
            // wins. The lambda reads change.first instead of key for the compiler reason noted in
            // keycloakTokenExchange().
            items.removeIf([&](const auto& item) { return item.first == change.first; });
            // Tests for null, not for empty: an empty but non-null string is still sent, as a
            // parameter without content.
            if (!value.isNull()) {
                items.append({key, value});
            }
        }
        for (const auto& [key, value] : items) {
            // QUrlQuery takes its items in encoded form, so both parts are encoded beforehand;
            // kState becomes "st%2Fate%2Bwith%26odd%3Dchars". The result is plain ASCII, so
            // fromLatin1() loses nothing.
            query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                               QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        QUrl url(_stack.google().toString() + u"/o/oauth2/v2/auth"_s);
        url.setQuery(query);
        return url;
    }

    // Gets a code in one request, without the consent page, by naming the account and approving
    // automatically. It asserts nothing: if the redirect has no code the result is an empty
    // string, and the failure shows in the caller's own check.
    QString approvedCode() {
        const HttpResult consent =
            _stack.get(authorizeUrl({{u"login_hint"_s, kAnna}, {u"auto_approve"_s, u"1"_s}}));
        return consent.redirectQuery().queryItemValue(u"code"_s, QUrl::FullyDecoded);
    }

    // The defaults match what authorizeUrl() sends, so a plain redeem(code) is the good case and a
    // caller passes only the value it wants wrong.
    HttpResult redeem(const QString& code, const QString& verifier = kVerifier,
                      const QString& redirect = kRedirect) {
        return _stack.postForm(QUrl(_stack.google().toString() + u"/token"_s),
                               {{u"grant_type"_s, u"authorization_code"_s},
                                {u"code"_s, code},
                                {u"client_id"_s, DevStackProcess::googleClientId()},
                                {u"redirect_uri"_s, redirect},
                                {u"code_verifier"_s, verifier}});
    }

private Q_SLOTS:
    // Comparing with an empty string prints whatever text start() returned when it fails. Qt Test
    // then runs none of the test functions, so they may take a running stack for granted.
    void initTestCase() { QCOMPARE(_stack.start(), QString()); }

    void googleCodeFlowYieldsAnAccessToken() {
        const HttpResult consent =
            _stack.get(authorizeUrl({{u"login_hint"_s, kAnna}, {u"auto_approve"_s, u"1"_s}}));
        QCOMPARE(consent.status, 302);
        const QUrl target = QUrl::fromEncoded(consent.location);
        // With the query removed, the target must equal the requested URI exactly, port and path
        // included.
        QCOMPARE(target.adjusted(QUrl::RemoveQuery).toString(), kRedirect);
        QCOMPARE(consent.redirectQuery().queryItemValue(u"state"_s, QUrl::FullyDecoded), kState);

        const HttpResult token =
            redeem(consent.redirectQuery().queryItemValue(u"code"_s, QUrl::FullyDecoded));
        QCOMPARE(token.status, 200);
        QCOMPARE(token.json().value(u"token_type"_s).toString(), u"Bearer"_s);
        QVERIFY(token.json().value(u"expires_in"_s).toInt() > 0);
        // The identity in the ID token must be the account named in login_hint, which shows that
        // the hint chose the user.
        QCOMPARE(DevStackProcess::jwtPayload(token.json().value(u"id_token"_s).toString())
                     .value(u"email"_s)
                     .toString(),
                 kAnna);
        // Ends the chain: the access token won through the code flow must also be accepted by the
        // token exchange, not just look well formed.
        QVERIFY(
            !_stack.exchange(token.json().value(u"access_token"_s).toString()).access.isEmpty());
    }

    // Sends the consent parameters as a form body instead of a query. There is no scope here,
    // unlike in authorizeUrl(), so the test also shows that this request succeeds without one.
    void oneRequestConsentWorksAsAFormPost() {
        const QUrl url(_stack.google().toString() + u"/o/oauth2/v2/auth"_s);
        const HttpResult consent =
            _stack.postForm(url, {{u"client_id"_s, DevStackProcess::googleClientId()},
                                  {u"redirect_uri"_s, kRedirect},
                                  {u"response_type"_s, u"code"_s},
                                  {u"state"_s, kState},
                                  {u"code_challenge"_s, DevStackProcess::pkceChallenge(kVerifier)},
                                  {u"code_challenge_method"_s, u"S256"_s},
                                  {u"login_hint"_s, kAnna},
                                  {u"auto_approve"_s, u"1"_s}});
        QCOMPARE(consent.status, 302);
        QCOMPARE(consent.redirectQuery().queryItemValue(u"state"_s, QUrl::FullyDecoded), kState);
        // The code can be redeemed with the defaults because the form carried the challenge for
        // kVerifier and the same redirect URI.
        QCOMPARE(
            redeem(consent.redirectQuery().queryItemValue(u"code"_s, QUrl::FullyDecoded)).status,
            200);
    }

    // Each row spoils one value and leaves the other good. "abc" is far below the PKCE minimum
    // length but gets the same error as a mismatch, and the other redirect differs only in its
    // port, 51235 against 51234, so the comparison must include the port.
    void googleTokenEndpointRefuses_data() {
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong verifier") << (kVerifier + u"x"_s) << kRedirect << u"invalid_grant"_s;
        QTest::newRow("short verifier") << u"abc"_s << kRedirect << u"invalid_grant"_s;
        QTest::newRow("other redirect") << kVerifier << u"http://127.0.0.1:51235/oauth/callback"_s
                                        << u"redirect_uri_mismatch"_s;
    }

    void googleTokenEndpointRefuses() {
        QFETCH(QString, verifier);
        QFETCH(QString, redirect);
        QFETCH(QString, error);
        // Each row needs a fresh code, since any attempt uses it up. The last redeem() goes back
        // to the good verifier and redirect, so its 400 comes from the spent code and not from the
        // row's bad value.
        const QString code = approvedCode();
        const HttpResult refused = redeem(code, verifier, redirect);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json().value(u"error"_s).toString(), error);
        // A refused attempt spends the code.
        QCOMPARE(redeem(code).status, 400);
    }

    // The replay repeats the successful request unchanged, so only the earlier use can explain its
    // refusal. A code that was never issued is refused with the same status.
    void googleCodeIsGoodOnce() {
        const QString code = approvedCode();
        QCOMPARE(redeem(code).status, 200);
        const HttpResult replay = redeem(code);
        QCOMPARE(replay.status, 400);
        QCOMPARE(replay.json().value(u"error"_s).toString(), u"invalid_grant"_s);
        QCOMPARE(redeem(u"4/unknown"_s).status, 400);
    }

    // Two kinds of refusal. When the client or the redirect URI is not accepted, the browser must
    // not be sent to that URI, so the error is a page with 400 or 401. Once both are accepted,
    // errors go back to the client as a 302 with an error parameter.
    void googleAuthorizationRefuses_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("redirectError");  // empty: shown on the page, no redirect
        QTest::newRow("remote redirect")
            << u"redirect_uri"_s << u"https://evil.example/cb"_s << 400 << QString();
        // Has a port and a plain http scheme like kRedirect, so the host is what makes the
        // difference. The next row keeps the host and lacks only the port.
        QTest::newRow("http but not loopback")
            << u"redirect_uri"_s << u"http://10.0.0.1:80/cb"_s << 400 << QString();
        QTest::newRow("loopback without port")
            << u"redirect_uri"_s << u"http://127.0.0.1/cb"_s << 400 << QString();
        QTest::newRow("unknown client") << u"client_id"_s << u"someone-else"_s << 401 << QString();
        // The null value removes the challenge while code_challenge_method=S256 stays in the
        // request, so naming the method is not enough.
        QTest::newRow("no PKCE") << u"code_challenge"_s << QString() << 302 << u"invalid_request"_s;
        QTest::newRow("plain PKCE")
            << u"code_challenge_method"_s << u"plain"_s << 302 << u"invalid_request"_s;
        QTest::newRow("implicit flow")
            << u"response_type"_s << u"token"_s << 302 << u"unsupported_response_type"_s;
        // The base request has no auto_deny, so authorizeUrl() adds it, and the denial comes
        // without the consent page.
        QTest::newRow("denied") << u"auto_deny"_s << u"1"_s << 302 << u"access_denied"_s;
        QTest::newRow("unknown account")
            << u"login_hint"_s << u"nobody@corvane.com"_s << 302 << u"access_denied"_s;
    }

    void googleAuthorizationRefuses() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QString, redirectError);
        QList<std::pair<QString, QString>> changes{{key, value}};
        // A request without an automatic decision gets the consent page with status 200, as
        // consentPageApprovesOrDenies() shows. This row expects a redirect, so it has to ask for
        // the decision at once.
        if (key == u"login_hint"_s) {
            changes.append({u"auto_approve"_s, u"1"_s});
        }
        const HttpResult result = _stack.get(authorizeUrl(changes));
        QCOMPARE(result.status, status);
        // An empty redirectError selects the page case, where the absence of a Location header
        // matters as much as the status.
        if (redirectError.isEmpty()) {
            QVERIFY(result.location.isEmpty());
            QVERIFY(result.contentType.startsWith("text/html"));
        } else {
            // A refusal by redirect still returns the state, which lets the client match it to its
            // request, and must not carry a code beside the error.
            QCOMPARE(result.redirectQuery().queryItemValue(u"error"_s), redirectError);
            QCOMPARE(result.redirectQuery().queryItemValue(u"state"_s, QUrl::FullyDecoded), kState);
            QVERIFY(!result.redirectQuery().hasQueryItem(u"code"_s));
        }
    }

    // Walks the consent in two steps, as a browser would: load the page, read the request id from
    // its form, then post the decision with that id.
    void consentPageApprovesOrDenies() {
        const auto openPage = [this] {
            const HttpResult page = _stack.get(authorizeUrl({}));
            // Relies on the name attribute standing directly before value in the markup. If the
            // page changes that order, captured(1) is empty and the decisions below have no id to
            // refer to.
            static const QRegularExpression id(u"name=\"request\" value=\"([^\"]+)\""_s);
            return std::pair{page, id.match(QString::fromUtf8(page.body)).captured(1)};
        };
        const auto decide = [this](const QString& request, const QString& decision) {
            return _stack.postForm(
                QUrl(_stack.google().toString() + u"/o/oauth2/v2/auth/decision"_s),
                {{u"request"_s, request}, {u"email"_s, kAnna}, {u"decision"_s, decision}});
        };
        const auto [page, request] = openPage();
        QCOMPARE(page.status, 200);
        for (const char* email : {"anna.ivanova@corvane.com", "dmitry.sokolov@corvane.com",
                                  "elena.petrova@corvane.com", "olga.smirnova@corvane.com"}) {
            // QVERIFY2 prints the address as its message, so a failure tells which account the
            // page lacks.
            QVERIFY2(page.body.contains(email), email);
        }
        QVERIFY(page.body.contains("Approve") && page.body.contains("Deny"));

        // A decision closes its request: after the denial, approving the same id gives 400. That
        // is why the approval further down opens a new page for a new id.
        const HttpResult denied = decide(request, u"deny"_s);
        QCOMPARE(denied.status, 302);
        QCOMPARE(denied.redirectQuery().queryItemValue(u"error"_s), u"access_denied"_s);
        QCOMPARE(decide(request, u"approve"_s).status, 400);

        const HttpResult approved = decide(openPage().second, u"approve"_s);
        QCOMPARE(approved.status, 302);
        QCOMPARE(approved.redirectQuery().queryItemValue(u"state"_s, QUrl::FullyDecoded), kState);
        // Shows that a code from the page is as good as one from automatic approval;
        // authorizeUrl({}) sent the same challenge that redeem() answers.
        QCOMPARE(
            redeem(approved.redirectQuery().queryItemValue(u"code"_s, QUrl::FullyDecoded)).status,
            200);
    }

    // The changes are laid over a good request in keycloakTokenExchange(), and a null value
    // removes the field. Client errors answer 401, a missing secret just like a wrong one; errors
    // in the token, issuer or grant answer 400. A value starting with "@aud:" is a marker that the
    // test replaces with a signed token for that audience.
    void keycloakTokenExchange_data() {
        QTest::addColumn<Fields>("changes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("good") << Fields{} << 200 << QString();
        QTest::newRow("wrong secret")
            << Fields{{u"client_secret"_s, u"nope"_s}} << 401 << u"unauthorized_client"_s;
        QTest::newRow("no secret")
            << Fields{{u"client_secret"_s, QString()}} << 401 << u"unauthorized_client"_s;
        QTest::newRow("other client")
            << Fields{{u"client_id"_s, u"admin-cli"_s}} << 401 << u"unauthorized_client"_s;
        // Has the three dotted parts of a signed token but no usable content, so the shape alone
        // must not pass.
        QTest::newRow("forged subject")
            << Fields{{u"subject_token"_s, u"a.b.c"_s}} << 400 << u"invalid_token"_s;
        // Google's genuine token for the employee, issued to another app of the company: the
        // desktop client's secret is public, so only the audience tells them apart.
        QTest::newRow("issued to another client")
            << Fields{{u"subject_token"_s, u"@aud:intranet.apps.example.com"_s}} << 400
            << u"invalid_token"_s;
        // The control for the row above: the token is built the same way and differs only in its
        // audience. Its 200 shows that the refusal there is due to the audience and not to some
        // other claim.
        QTest::newRow("issued to this client")
            << Fields{{u"subject_token"_s, u"@aud:"_s + DevStackProcess::googleClientId()}} << 200
            << QString();
        QTest::newRow("no subject")
            << Fields{{u"subject_token"_s, QString()}} << 400 << u"invalid_request"_s;
        QTest::newRow("other issuer")
            << Fields{{u"subject_issuer"_s, u"github"_s}} << 400 << u"invalid_request"_s;
        QTest::newRow("unknown grant")
            << Fields{{u"grant_type"_s, u"password"_s}} << 400 << u"unsupported_grant_type"_s;
    }

    void keycloakTokenExchange() {
        QFETCH(Fields, changes);
        QFETCH(int, status);
        QFETCH(QString, error);
        Fields fields{{u"client_id"_s, u"corvane-group-mobile"_s},
                      {u"client_secret"_s, DevStackProcess::keycloakSecret()},
                      {u"grant_type"_s, u"urn:ietf:params:oauth:grant-type:token-exchange"_s},
                      {u"subject_issuer"_s, u"google"_s},
                      {u"subject_token_type"_s, u"urn:ietf:params:oauth:token-type:access_token"_s},
                      {u"subject_token"_s, _stack.googleAccessToken(kAnna)}};
        // The pair is copied, so value can be overwritten below without touching the fetched row.
        for (auto [key, value] : changes) {
            if (value.startsWith(u"@aud:"_s)) {
                const qint64 now = QDateTime::currentSecsSinceEpoch();
                // mid(5) cuts off the five characters of "@aud:", so
                // "@aud:intranet.apps.example.com" yields the audience
                // "intranet.apps.example.com". Both times come from the same now, which gives the
                // token a life of 600 seconds.
                value = _stack.signWithStandInKey({{u"iss"_s, u"https://accounts.google.com"_s},
                                                   {u"typ"_s, u"google_access"_s},
                                                   {u"aud"_s, value.mid(5)},
                                                   {u"email"_s, kAnna},
                                                   {u"iat"_s, now},
                                                   {u"exp"_s, now + 600}});
            }
            const QString name = key;  // Clang 14 cannot capture a structured binding
            // Same rule as in authorizeUrl(): remove first, then add unless null, so the form
            // never has the field twice.
            fields.removeIf([&](const auto& field) { return field.first == name; });
            if (!value.isNull()) {
                fields.append({key, value});
            }
        }
        const HttpResult result = _stack.postForm(_stack.keycloakTokenUrl(), fields);
        QCOMPARE(result.status, status);
        if (status == 200) {
            const QJsonObject body = result.json();
            QVERIFY(!body.value(u"access_token"_s).toString().isEmpty());
            QVERIFY(!body.value(u"refresh_token"_s).toString().isEmpty());
            QCOMPARE(body.value(u"token_type"_s).toString(), u"Bearer"_s);
            QVERIFY(body.value(u"expires_in"_s).toInt() > 0);
            QVERIFY(body.value(u"refresh_expires_in"_s).toInt() > 0);
        } else {
            QCOMPARE(result.json().value(u"error"_s).toString(), error);
        }
    }

    // Rows name a kind of token, and keycloakRefreshGrant() obtains the real one. A refresh token
    // of a backend session must work here too, while an access token must not, although it comes
    // from the same exchange. The wrong-secret row uses a good token, so its 401 can only concern
    // the client.
    void keycloakRefreshGrant_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("goodSecret");
        QTest::addColumn<int>("status");
        QTest::newRow("Keycloak refresh token") << u"keycloak"_s << true << 200;
        QTest::newRow("backend session refresh token") << u"backend"_s << true << 200;
        QTest::newRow("access token in its place") << u"access"_s << true << 400;
        QTest::newRow("garbage") << u"garbage"_s << true << 400;
        QTest::newRow("wrong secret") << u"keycloak"_s << false << 401;
    }

    void keycloakRefreshGrant() {
        QFETCH(QString, kind);
        QFETCH(bool, goodSecret);
        QFETCH(int, status);
        const auto tokens = _stack.exchange(_stack.googleAccessToken(kAnna));
        // Stays in place for the "garbage" row, which matches none of the branches below.
        QString token = u"x.y.z"_s;
        if (kind == u"keycloak"_s) {
            token = tokens.refresh;
        } else if (kind == u"backend"_s) {
            token = _stack.signIn(kAnna).refresh;
        } else if (kind == u"access"_s) {
            token = tokens.access;
        }
        const HttpResult result = _stack.postForm(
            _stack.keycloakTokenUrl(),
            {{u"client_id"_s, u"corvane-group-mobile"_s},
             {u"grant_type"_s, u"refresh_token"_s},
             {u"refresh_token"_s, token},
             {u"client_secret"_s, goodSecret ? DevStackProcess::keycloakSecret() : u"x"_s}});
        QCOMPARE(result.status, status);
        // For 401 the status alone is compared; the error name is checked only for 400.
        if (status == 200) {
            QVERIFY(!result.json().value(u"access_token"_s).toString().isEmpty());
            QVERIFY(!result.json().value(u"refresh_token"_s).toString().isEmpty());
        } else if (status == 400) {
            QCOMPARE(result.json().value(u"error"_s).toString(), u"invalid_grant"_s);
        }
    }

    // Uses post() instead of postForm() because the body or its content type must be wrong. OAuth
    // forbids sending a parameter twice, hence the repeated client_id, and the token endpoint
    // takes only POST, hence 405 for a GET.
    void keycloakRefusesWhatIsNotAForm() {
        const HttpResult json =
            _stack.post(_stack.keycloakTokenUrl(), R"({"grant_type":"x"})", "application/json");
        QCOMPARE(json.status, 400);
        QCOMPARE(json.json().value(u"error"_s).toString(), u"invalid_request"_s);
        const HttpResult repeated =
            _stack.post(_stack.keycloakTokenUrl(), "client_id=a&client_id=b",
                        "application/x-www-form-urlencoded");
        QCOMPARE(repeated.status, 400);
        QCOMPARE(_stack.get(_stack.keycloakTokenUrl()).status, 405);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDevStackIdentity)
#include "test_devstack_identity.moc"
