// The stand-in backend over loopback: every call with good and bad tokens, device registration,
// session rotation and logout, injected failures, hostile input, the log, and a restart.
#include "devstack_fixture.h"
#include "update/appcast/appcast.h"
#include "update/release_manifest.h"
#include "update/release_signature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTest>

using namespace Qt::StringLiterals;
using velmo::test::BackendSession;
using velmo::test::DevStackProcess;
using velmo::test::HttpResult;

namespace {

// The tests rely on how these two profiles differ: the first has an office and a picture that can
// be fetched, the second answers null for both.
const QString kAnna = u"anna.ivanova@corvane.com"_s;
const QString kOlga = u"olga.smirnova@corvane.com"_s;

// Accepts a UTC time with exactly three digits of milliseconds and a final Z; an offset such as
// +00:00 fails. A null or a number turns into an empty string and fails too. The check is on the
// shape, not on whether the day exists.
bool isWireDate(const QJsonValue& value) {
    static const QRegularExpression pattern(
        u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"_s);
    return pattern.match(value.toString()).hasMatch();
}

// Builds a compact JWT: header, claims and signature, each in base64url without padding and joined
// by dots. The header is taken as raw bytes and does not steer the signing, so a header that names
// another algorithm still gets an HMAC-SHA256 signature.
QString signedWith(const QByteArray& key, const QByteArray& header, const QJsonObject& claims) {
    constexpr auto mode = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    // The signature covers this encoded text with its dot, not the JSON behind it, so the same
    // bytes must go into both the hash and the result.
    const QByteArray input = header.toBase64(mode) + '.' +
                             QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(mode);
    return QString::fromLatin1(
        input + '.' +
        QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256).toBase64(mode));
}

// Gives an empty string when the answer has no such member, which is what the "bad gateway" row
// expects.
QString className(const HttpResult& result) {
    return result.json().value(u"className"_s).toString();
}

}  // namespace

class TestDevStackBackend : public QObject {
    Q_OBJECT

    DevStackProcess _stack;

private Q_SLOTS:
    // The lifetime is set here so that the next test can compare it with a known number. start()
    // reports success as an empty text; on a failure here Qt Test skips the remaining tests.
    void initTestCase() { QCOMPARE(_stack.start({u"--access-ttl"_s, u"600"_s}), QString()); }

    void signedInCallsAnswerInWireFormat() {
        const BackendSession session = _stack.signIn(kAnna);
        QVERIFY(!session.access.isEmpty());

        const QJsonObject access = DevStackProcess::jwtPayload(session.access);
        QCOMPARE(access.value(u"exp"_s).toInteger() - access.value(u"iat"_s).toInteger(), 600);
        // The refresh token has to outlive the access token, since it is used once the access
        // token has run out.
        QVERIFY(DevStackProcess::jwtPayload(session.refresh).value(u"exp"_s).toInteger() >
                access.value(u"exp"_s).toInteger());

        const HttpResult me = _stack.call(u"employee.me"_s, {}, session.access);
        QCOMPARE(me.status, 200);
        const QJsonObject user = me.json();
        // The order of this list matters as much as its content: the loop below walks it against
        // the raw body.
        const QStringList keys{u"id"_s,
                               u"hrmId"_s,
                               u"email"_s,
                               u"firstNameRu"_s,
                               u"firstNameEn"_s,
                               u"lastNameRu"_s,
                               u"lastNameEn"_s,
                               u"professionalLevel"_s,
                               u"jobPosition"_s,
                               u"workFormat"_s,
                               u"office"_s,
                               u"department"_s,
                               u"unit"_s,
                               u"division"_s,
                               u"linkProfilePicture"_s,
                               u"linkProfilePictureMini"_s,
                               u"createdAt"_s,
                               u"updatedAt"_s};
        // Comparing the sizes catches an extra member, which the loop over the expected keys would
        // not notice.
        QCOMPARE(user.keys().size(), keys.size());
        // Keys come in declaration order.
        qsizetype previous = -1;
        // QJsonObject sorts its keys, so the order has to be read from the body text. Each key's
        // first occurrence must lie beyond the one before it; a missing key gives -1 and fails
        // even in the first round, where previous is -1. The closing quote in the search keeps
        // linkProfilePicture from matching linkProfilePictureMini.
        for (const QString& key : keys) {
            const qsizetype at = me.body.indexOf(QByteArray('"' + key.toUtf8() + "\":"));
            QVERIFY2(at > previous, qPrintable(key));
            previous = at;
        }
        QCOMPARE(user.value(u"email"_s).toString(), kAnna);
        QCOMPARE(user.value(u"firstNameRu"_s).toString(), u"Анна"_s);
        QCOMPARE(user.value(u"office"_s).toObject().value(u"countryCode"_s).toString(), u"RS"_s);
        // The id must be a JSON number; the same digits in quotes would fail.
        QVERIFY(user.value(u"jobPosition"_s).toObject().value(u"id"_s).isDouble());
        QVERIFY(isWireDate(user.value(u"createdAt"_s)));

        // The profile picture points at an image the stand-in serves.
        const HttpResult picture =
            _stack.get(QUrl(user.value(u"linkProfilePictureMini"_s).toString()));
        QCOMPARE(picture.status, 200);
        // These are the first bytes of the PNG signature, so a page of text sent with status 200
        // does not pass as a picture.
        QVERIFY(picture.body.startsWith("\x89PNG"));

        // Optional parts are written as null.
        const HttpResult olga = _stack.call(u"employee.me"_s, {}, _stack.signIn(kOlga).access);
        QCOMPARE(olga.status, 200);
        // An absent member reads as undefined, for which isNull() is false, so this asks for a
        // null that is really written out.
        QVERIFY(olga.json().value(u"office"_s).isNull());
        QVERIFY(olga.json().contains(u"linkProfilePicture"_s));
        QVERIFY(olga.json().value(u"linkProfilePicture"_s).isNull());
    }

    // Signs in twice with one serial number and two names. The list must then hold that serial
    // once, under the second name, which shows that the serial number identifies a person's device
    // and the name is updated.
    void loginRegistersOrUpdatesTheDevice() {
        // Quotes, SQL text and Cyrillic letters in one name: it has to come back character for
        // character, so it must pass through storage and JSON purely as data.
        const QString hostile = u"Robert'); DROP TABLE devices;-- «ПК»"_s;
        QVERIFY(!_stack.signIn(kAnna, u"NEW-SERIAL"_s, u"first name"_s).access.isEmpty());
        const BackendSession session = _stack.signIn(kAnna, u"NEW-SERIAL"_s, hostile);

        const HttpResult devices = _stack.call(u"devices.myDevices"_s, {}, session.access);
        QCOMPARE(devices.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(devices.body).array();
        int matching = 0;
        // The shape is checked on all devices in the list, the seeded ones included, but the name
        // and system just on the one registered here.
        for (const auto& value : list) {
            const QJsonObject device = value.toObject();
            QCOMPARE(device.keys().size(), 9);
            QVERIFY(isWireDate(device.value(u"addedAt"_s)));
            QVERIFY(device.value(u"system"_s).isDouble());
            if (device.value(u"serialNumber"_s).toString() == u"NEW-SERIAL"_s) {
                ++matching;
                QCOMPARE(device.value(u"name"_s).toString(), hostile);
                QCOMPARE(device.value(u"system"_s).toInt(), 1);
            }
        }
        QCOMPARE(matching, 1);
        // Seeded devices of several systems, one of them without a UDID.
        QVERIFY(list.size() >= 4);
        QVERIFY(devices.body.contains("\"udid\":null"));
    }

    // Crosses four endpoints with six kinds of token, giving 24 rows with names such as
    // "employee.me garbage".
    void callsRefuseBadTokens_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("kind");
        for (const QString& endpoint :
             {u"employee.me"_s, u"devices.myDevices"_s, u"authorization.logout"_s,
              u"authorization.refreshToken"_s}) {
            for (const QString& kind : {u"missing"_s, u"garbage"_s, u"other key"_s, u"alg none"_s,
                                        u"keycloak token"_s, u"tampered"_s}) {
                QTest::addRow("%s %s", qPrintable(endpoint), qPrintable(kind)) << endpoint << kind;
            }
        }
    }

    // Makes one bad token from a good session, expects 401, then uses the good token to show that
    // the refused call did not end the session. That last step matters most for logout and
    // refreshToken, which would change the session if they were let through.
    void callsRefuseBadTokens() {
        QFETCH(QString, endpoint);
        QFETCH(QString, kind);
        const BackendSession session = _stack.signIn(kAnna);
        const QJsonObject claims = DevStackProcess::jwtPayload(session.access);
        // Stays unset for "missing", so that call goes out with no "auth" member at all.
        std::optional<QString> auth;
        if (kind == u"garbage"_s) {
            auth = u"not-a-token"_s;
        } else if (kind == u"other key"_s) {
            // The claims and the algorithm are right and the key alone is wrong, so a refusal here
            // must come from checking the signature.
            auth = signedWith("wrong key", R"({"alg":"HS256","typ":"JWT"})", claims);
        } else if (kind == u"alg none"_s) {
            // section() keeps the header and claims and drops the HMAC; the added dot leaves an
            // empty third part, which is how an unsigned JWT is written.
            auth =
                signedWith("", R"({"alg":"none","typ":"JWT"})", claims).section(u'.', 0, 1) + u'.';
        } else if (kind == u"keycloak token"_s) {
            // A genuine token for the same person, but issued by Keycloak: being signed by a known
            // party is not enough for a backend call.
            auth = _stack.exchange(_stack.googleAccessToken(kAnna)).access;
        } else if (kind == u"tampered"_s) {
            // Moves the expiry one day (86400 seconds) later and keeps the old signature, which
            // was made over the old claims and so no longer fits.
            QJsonObject longer = claims;
            longer.insert(u"exp"_s, claims.value(u"exp"_s).toInteger() + 86400);
            const QStringList parts = session.access.split(u'.');
            auth = parts[0] + u'.' +
                   QString::fromLatin1(QJsonDocument(longer)
                                           .toJson(QJsonDocument::Compact)
                                           .toBase64(QByteArray::Base64UrlEncoding |
                                                     QByteArray::OmitTrailingEquals)) +
                   u'.' + parts[2];
        }
        // The arguments are empty even for refreshToken, which needs an input; 401 rather than 400
        // shows that the token is judged before the input.
        const HttpResult result = _stack.call(endpoint, {}, auth);
        QCOMPARE(result.status, 401);
        // The session itself is untouched.
        QCOMPARE(_stack.call(u"employee.me"_s, {}, session.access).status, 200);
    }

    // Expires the session through the control call, as the token would otherwise stay valid for
    // the 600 seconds set at start.
    void expiredAccessTokenIsRefused() {
        const BackendSession session = _stack.signIn(kAnna);
        QCOMPARE(
            _stack.control(u"expireSession"_s, u"session="_s + QString::number(session.id)).status,
            200);
        QCOMPARE(_stack.call(u"employee.me"_s, {}, session.access).status, 401);
        QCOMPARE(_stack.call(u"devices.myDevices"_s, {}, session.access).status, 401);
    }

    // Both sessions belong to one person and differ by device, so a logout that went by employee
    // instead of by session would fail the last check.
    void logoutEndsOnlyItsOwnSession() {
        const BackendSession first = _stack.signIn(kAnna, u"SN-A"_s);
        const BackendSession second = _stack.signIn(kAnna, u"SN-B"_s);
        const HttpResult logout = _stack.call(u"authorization.logout"_s, {}, first.access);
        QCOMPARE(logout.status, 200);
        QCOMPARE(_stack.call(u"employee.me"_s, {}, first.access).status, 401);
        // A repeated logout is refused like other calls, because the token's session has already
        // ended.
        QCOMPARE(_stack.call(u"authorization.logout"_s, {}, first.access).status, 401);
        QCOMPARE(_stack.call(u"employee.me"_s, {}, second.access).status, 200);
    }

    // Follows one session through its renewal: expire the access token, get new tokens from
    // Keycloak, trade them at the backend, then try the old token, another person's tokens and an
    // expired refresh token. The steps build on each other, as the later ones use the access token
    // won in the middle.
    void refreshIssuesANewPairAndRetiresTheOld() {
        const BackendSession session = _stack.signIn(kAnna);
        // The program renews an expired access token through Keycloak with the session's refresh
        // token, then here.
        _stack.control(u"expireSession"_s, u"session="_s + QString::number(session.id));
        const auto keycloak = _stack.keycloakRefresh(session.refresh);
        QVERIFY(!keycloak.access.isEmpty());
        const QJsonObject input{{u"input"_s, QJsonObject{{u"access"_s, keycloak.access},
                                                         {u"refresh"_s, keycloak.refresh}}}};
        // The expired access token is still sent as "auth": this call accepts it past its expiry,
        // while employee.me would answer 401.
        const HttpResult renewed =
            _stack.call(u"authorization.refreshToken"_s, input, session.access);
        QCOMPARE(renewed.status, 200);
        const QString access = renewed.json().value(u"access"_s).toString();
        QVERIFY(!access.isEmpty() && access != session.access);
        QVERIFY(!renewed.json().value(u"refresh"_s).toString().isEmpty());
        // The same "sid" shows that the session was renewed in place and not replaced by a new
        // one.
        QCOMPARE(DevStackProcess::jwtPayload(access).value(u"sid"_s).toInteger(), session.id);

        QCOMPARE(_stack.call(u"employee.me"_s, {}, access).status, 200);
        // The replaced token is refused for ordinary calls and for another renewal, so sending the
        // same request twice does not yield a second pair.
        QCOMPARE(_stack.call(u"employee.me"_s, {}, session.access).status, 401);
        QCOMPARE(_stack.call(u"authorization.refreshToken"_s, input, session.access).status, 401);

        // Keycloak tokens of another employee do not renew this session.
        const auto other = _stack.exchange(_stack.googleAccessToken(kOlga));
        // The access token is now the valid one, so the call gets past the token check and fails
        // on its input: 400 with an exception class, not 401.
        const HttpResult foreign = _stack.call(
            u"authorization.refreshToken"_s,
            {{u"input"_s, QJsonObject{{u"access"_s, other.access}, {u"refresh"_s, other.refresh}}}},
            access);
        QCOMPARE(foreign.status, 400);
        QCOMPARE(className(foreign), u"authorization.AuthException"_s);

        // Once the refresh token has expired too, the session cannot be renewed.
        _stack.control(u"expireSession"_s, u"refresh=1&session="_s + QString::number(session.id));
        QCOMPARE(_stack.call(u"authorization.refreshToken"_s, input, access).status, 401);
    }

    void loginRefusesBadInput_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("className");

        // Wraps an input in the envelope of a backend call, so that rows using it fail on the
        // input and not on a missing method.
        const auto login = [](const QJsonObject& input) {
            return QJsonDocument(QJsonObject{{u"input"_s, input}, {u"method"_s, u"call"_s}})
                .toJson(QJsonDocument::Compact);
        };
        const QJsonObject device = DevStackProcess::deviceInfo(u"SN"_s, u"PC"_s);
        // Starts from a valid device and changes one member, so each row has a single fault in its
        // device. The values "a" and "r" are text but not tokens, which is enough for rows that
        // should be refused over the device.
        const auto withDevice = [&](const QString& key, const QJsonValue& value) {
            QJsonObject changed = device;
            changed.insert(key, value);
            return QJsonObject{
                {u"access"_s, u"a"_s}, {u"refresh"_s, u"r"_s}, {u"deviceInfo"_s, changed}};
        };
        const QByteArray json = "application/json";
        // The closing brace is missing, so this is not JSON although it begins like a proper call.
        QTest::newRow("malformed JSON") << QByteArray(R"({"method":"call")") << json << 400 << "";
        QTest::newRow("array body") << QByteArray("[]") << json << 400 << "";
        QTest::newRow("no method") << QByteArray(R"({"input":{}})") << json << 400 << "";
        QTest::newRow("other method") << QByteArray(R"({"method":"drop"})") << json << 400 << "";
        QTest::newRow("form body")
            << QByteArray("method=call") << QByteArray("text/plain") << 415 << "";
        QTest::newRow("no input") << QByteArray(R"({"method":"call"})") << json << 400 << "";
        QTest::newRow("input is text")
            << QByteArray(R"({"input":"x","method":"call"})") << json << 400 << "";
        QTest::newRow("system as text")
            << login(withDevice(u"system"_s, u"1"_s)) << json << 400 << "";
        QTest::newRow("system out of range")
            << login(withDevice(u"system"_s, 7)) << json << 400 << "";
        QTest::newRow("system fractional")
            << login(withDevice(u"system"_s, 1.5)) << json << 400 << "";
        QTest::newRow("serial null")
            << login(withDevice(u"serialNumber"_s, QJsonValue())) << json << 400 << "";
        // Setting the name to "PC" changes nothing, as the device already has it. The input is
        // therefore well formed, and what gets refused is the pair "a" and "r".
        QTest::newRow("forged Keycloak tokens") << login(withDevice(u"name"_s, u"PC"_s)) << json
                                                << 400 << u"authorization.AuthException"_s;
    }

    void loginRefusesBadInput() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, className);
        // Posts raw bytes instead of using call(), which takes a QJsonObject and adds the method
        // itself and so could not send most of these bodies. The endpoint name is appended
        // directly, so the backend address has to end with a slash.
        const HttpResult result = _stack.post(
            QUrl(_stack.backend().toString() + u"authorization.login"_s), body, contentType);
        QCOMPARE(result.status, status);
        // Rows with an empty class name compare the status alone. The :: is needed because the
        // fetched column hides the helper of the same name.
        if (!className.isEmpty()) {
            QCOMPARE(::className(result), className);
            QCOMPARE(result.json().value(u"data"_s).toObject().value(u"errorType"_s).toInt(), 0);
        }
    }

    void loginWithGoogleTokenInsteadOfKeycloakIsRefused() {
        // The token is genuine and belongs to the right person, but it comes from the step before
        // Keycloak; the login must not take it as a shortcut.
        const QString google = _stack.googleAccessToken(kAnna);
        const HttpResult result = _stack.call(
            u"authorization.login"_s,
            {{u"input"_s,
              QJsonObject{{u"access"_s, google},
                          {u"refresh"_s, google},
                          {u"deviceInfo"_s, DevStackProcess::deviceInfo(u"SN"_s, u"PC"_s)}}}});
        QCOMPARE(result.status, 400);
        QCOMPARE(className(result), u"authorization.AuthException"_s);
    }

    // Each query is appended to the endpoint in the control call. Rows without a status expect 400
    // for an exception, and rows without a count expect one failure. An errorType of -1 means that
    // there is none to compare.
    void injectedFailuresAnswerTheNextCalls_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("errorType");
        QTest::newRow("server exception")
            << u"exception=deviceSessionNotFound&count=2"_s << 400 << u"ServerException"_s << 3;
        QTest::newRow("internal with 500")
            << u"exception=internal&status=500"_s << 500 << u"ServerException"_s << 4;
        QTest::newRow("auth exception")
            << u"exception=tokenNotValid"_s << 400 << u"authorization.AuthException"_s << 0;
        QTest::newRow("bad gateway") << u"status=502"_s << 502 << QString() << -1;
    }

    void injectedFailuresAnswerTheNextCalls() {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, className);
        QFETCH(int, errorType);
        // Signing in comes before the failure is set up, so the session is ready and the next call
        // to the chosen endpoint is the one under test.
        const BackendSession session = _stack.signIn(kAnna);
        QCOMPARE(_stack.control(u"failNext"_s, u"endpoint=devices.myDevices&"_s + query).status,
                 200);
        // Repeats the call as often as the query asked for: twice for "count=2", otherwise once.
        // The call after the loop must succeed, which shows that the failures are used up and do
        // not leak into later tests.
        const int count = query.contains(u"count=2"_s) ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const HttpResult failed = _stack.call(u"devices.myDevices"_s, {}, session.access);
            QCOMPARE(failed.status, status);
            QCOMPARE(::className(failed), className);
            if (errorType >= 0) {
                QCOMPARE(failed.json().value(u"data"_s).toObject().value(u"errorType"_s).toInt(),
                         errorType);
            }
        }
        QCOMPARE(_stack.call(u"devices.myDevices"_s, {}, session.access).status, 200);
    }

    void hostileRequestsGetAClearRefusal() {
        const QString base = _stack.backend().toString();
        QCOMPARE(_stack.get(QUrl(base + u"authorization.login"_s)).status, 405);
        QCOMPARE(_stack.get(QUrl(base + u"location.uniqueCity"_s)).status, 404);
        QCOMPARE(_stack.get(QUrl(base + u"../../etc/passwd"_s)).status, 404);
        QCOMPARE(_stack.control(u"failNext"_s, u"endpoint=devices.myDevices&count=-1"_s).status,
                 400);
        // 4 MiB, or 4194304 bytes, that are not JSON either: 413 rather than 400 shows that the
        // size is judged before the content.
        const QByteArray huge(4 * 1024 * 1024, 'x');
        QCOMPARE(
            _stack.post(QUrl(base + u"authorization.login"_s), huge, "application/json").status,
            413);
        // It still serves afterwards.
        QCOMPARE(_stack.call(u"employee.me"_s, {}, _stack.signIn(kAnna).access).status, 200);
    }

    // The update feed is empty until a release is published; then it lists one release that the
    // program's own reader accepts, with notes that answer and an installer of the stated size,
    // signed with the key in the data folder, whose public half the program is built with.
    void updateFeedPublishesAReleaseOnRequest() {
        const QUrl feed(_stack.backend().toString() + u"updates/windows/appcast.xml"_s);
        const HttpResult empty = _stack.get(feed);
        QCOMPARE(empty.status, 200);
        // Starts at -1 so that the 0 expected below has to come from the parser.
        int items = -1;
        QVERIFY(velmo::update::Appcast::parse(empty.body, &items).empty());
        QCOMPARE(items, 0);

        QCOMPARE(_stack.control(u"publishRelease"_s, u"version=9.1.0"_s).status, 200);
        const auto releases = velmo::update::Appcast::parse(_stack.get(feed).body);
        QCOMPARE(releases.size(), 1u);
        QCOMPARE(releases[0].version, u"9.1.0"_s);
        const HttpResult installer = _stack.get(releases[0].downloadUrl);
        QCOMPARE(installer.status, 200);
        // The length stated in the feed must equal the bytes actually served, since the program is
        // told the size before it downloads.
        QCOMPARE(releases[0].length, installer.body.size());
        const auto key = velmo::update::ReleaseSignature::decodePublicKey(
            DevStackProcess::deployConfig().value(u"updatePublicKey"_s).toString());
        QVERIFY(key);
        // The signature is checked over the downloaded bytes, so the feed, the installer and the
        // key the program is built with must all agree.
        QVERIFY(velmo::update::ReleaseSignature::verify(
            *key, *velmo::update::ReleaseSignature::decodeSignature(releases[0].edSignature),
            installer.body));
        // The private key is its owner's alone.
        QCOMPARE(QFile::permissions(_stack.dataDir() + u"/data/release-signing.key"_s) &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QCOMPARE(_stack.get(releases[0].releaseNotesUrl).status, 200);
        // Each platform's feed offers its own installer.
        QVERIFY(releases[0].downloadUrl.path().endsWith(u".msi"_s));
        const auto linux = velmo::update::Appcast::parse(
            _stack.get(QUrl(_stack.backend().toString() + u"updates/linux/appcast.xml"_s)).body);
        QCOMPARE(linux.size(), 1u);
        QVERIFY(linux[0].downloadUrl.path().endsWith(u"-linux.run"_s));
        QCOMPARE(_stack.get(linux[0].downloadUrl).status, 200);
        // Each is signed the new way, for its own platform and file, and only for that.
        QString why;
        const auto manifest = velmo::update::ReleaseManifest::verified(
            releases[0], *key, velmo::core::OperatingSystem::windows, &why);
        QVERIFY2(manifest, qPrintable(why));
        // The manifest's hash is compared with one computed here from the download, which ties the
        // signed statement to this very file.
        QCOMPARE(manifest->sha256,
                 QCryptographicHash::hash(installer.body, QCryptographicHash::Sha256));
        // And vouches for how it is offered: its notes on the stand-in, not critical.
        QCOMPARE(QUrl(manifest->releaseNotes), releases[0].releaseNotesUrl);
        QVERIFY(!manifest->critical);
        QVERIFY(velmo::update::ReleaseManifest::verified(
            linux[0], *key, velmo::core::OperatingSystem::linux, &why));
        // The Windows release is offered as a Linux one with nothing else changed, so the refusal
        // must come from the platform.
        QVERIFY(!velmo::update::ReleaseManifest::verified(
            releases[0], *key, velmo::core::OperatingSystem::linux, &why));

        // The encoded version reads 9"><item> once decoded. Copied into the feed as it stands it
        // would add markup, so it is refused as a version.
        QCOMPARE(_stack.control(u"publishRelease"_s, u"version=9%22%3E%3Citem%3E"_s).status, 400);
        // Withdraws the release, so the feed is empty again for whatever runs next.
        QCOMPARE(_stack.control(u"publishRelease"_s, u"none=1"_s).status, 200);
        QVERIFY(velmo::update::Appcast::parse(_stack.get(feed).body).empty());
    }

    void logNamesRequestsButNoSecrets() {
        const BackendSession session = _stack.signIn(kAnna);
        QCOMPARE(_stack.call(u"employee.me"_s, {}, session.access).status, 200);
        // The answer can arrive before the other process's log line does, so this polls instead of
        // looking once. The copy taken afterwards covers the earlier tests too, as they share the
        // process.
        QTRY_VERIFY(_stack.log().contains("backend POST /employee.me 200"));
        const QByteArray log = _stack.log();
        QVERIFY(log.contains(
            "keycloak POST /auth/realms/corvane-group/protocol/openid-connect/token 200"));
        QVERIFY(log.contains("google GET /o/oauth2/v2/auth 302"));
        for (const QString& secret :
             {session.access, session.refresh, DevStackProcess::keycloakSecret(), kAnna}) {
            QVERIFY2(!log.contains(secret.toUtf8()), "a secret or body reached the log");
        }
        // Base64 of a JSON object that opens with a lowercase key begins like this, so it also
        // catches JWTs that are not in the list above, such as those from Keycloak.
        QVERIFY(!log.contains("eyJ"));
    }

    // Exit code 2 stands for arguments that are refused, 1 for acceptable arguments with which the
    // start then fails.
    void startupRefusesBadOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // A second process must not share the running one's data, so the port row gets its own
        // folder and is left with the port as its one conflict.
        const QString tmp = _stack.dataDir() + u"/other"_s;
        QTest::newRow("port out of range") << QStringList{u"--backend-port"_s, u"70000"_s} << 2;
        QTest::newRow("lifetime zero") << QStringList{u"--access-ttl"_s, u"0"_s} << 2;
        QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << 2;
        QTest::newRow("unknown certificate kind")
            << QStringList{u"--tls-certificate"_s, u"revoked"_s} << 2;
        QTest::newRow("port in use")
            << QStringList{u"--data-dir"_s,      tmp,
                           u"--backend-port"_s,  QString::number(_stack.backend().port()),
                           u"--keycloak-port"_s, u"0"_s,
                           u"--google-port"_s,   u"0"_s}
            << 1;
    }

    void startupRefusesBadOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QByteArray output;
        QCOMPARE(DevStackProcess::runToExit(arguments, &output), exitCode);
        // The ready line is what a caller waits for, so a start that fails must not print it.
        QVERIFY(!output.contains("ready "));
    }

    void helpNamesTheDeployedDefaults() {
        QByteArray output;
        QCOMPARE(DevStackProcess::runToExit({u"--help"_s}, &output), 0);
        const QJsonObject config = DevStackProcess::deployConfig();
        for (const QString& key :
             {u"backendBaseUrl"_s, u"keycloakBaseUrl"_s, u"googleTokenEndpoint"_s}) {
            const int port = QUrl(config.value(key).toString()).port();
            // The bracket is left open, so the text after the number is free to change. A URL
            // without a port would give -1 here and fail the check.
            QVERIFY2(output.contains(QByteArray("(default " + QByteArray::number(port))),
                     qPrintable(key));
        }
        QVERIFY(!output.contains(DevStackProcess::keycloakSecret().toUtf8()));
    }

    // Last: it restarts the stand-in.
    void restartKeepsTheData() {
        const BackendSession session = _stack.signIn(kAnna, u"KEPT-SERIAL"_s);
        QCOMPARE(_stack.stop(), 0);
        for (const QString& name : {u"jwt.key"_s, u"tls/ca.key"_s, u"tls/server.key"_s}) {
            QFile key(_stack.dataDir() + u"/data/"_s + name);
            QVERIFY2(key.exists(), qPrintable(name));
            // Masks out reading and writing by the owner, which Qt reports under both Owner and
            // User; nothing may remain. Mode 0600 leaves no bits, while 0640 would leave ReadGroup
            // and fail.
            QCOMPARE(key.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::Permissions());
        }
        const auto authority = QSslCertificate::fromPath(_stack.authorityFile());
        QCOMPARE(authority.size(), 1);

        QCOMPARE(_stack.start({u"--access-ttl"_s, u"600"_s}), QString());
        // The authority is made once; only the server certificate is issued anew.
        QCOMPARE(QSslCertificate::fromPath(_stack.authorityFile()), authority);
        // The token dates from before the restart, so both the signing key and the session must
        // have been kept. The address is asked for again because the ports may have changed.
        const HttpResult devices = _stack.call(u"devices.myDevices"_s, {}, session.access);
        QCOMPARE(devices.status, 200);
        QVERIFY(devices.body.contains("KEPT-SERIAL"));
        // Seeding happens once.
        int annas = 0;
        // The consent page offers the accounts as form values, so counting one address shows
        // whether seeding ran twice. The verifier is 43 characters long, the shortest that PKCE
        // allows.
        const HttpResult page = _stack.get(QUrl(
            _stack.google().toString() + u"/o/oauth2/v2/auth?client_id="_s +
            DevStackProcess::googleClientId() +
            u"&redirect_uri=http://127.0.0.1:5000/cb&response_type=code&code_challenge_method=S256"
            "&code_challenge="_s +
            DevStackProcess::pkceChallenge(QString(43, u'a'))));
        annas = static_cast<int>(page.body.count(QByteArray("value=\"" + kAnna.toUtf8() + '"')));
        QCOMPARE(annas, 1);
    }
};

// Runs without a GUI, so no display is needed; the core application still provides the event loop
// that the network and process classes depend on.
QTEST_GUILESS_MAIN(TestDevStackBackend)
#include "test_devstack_backend.moc"
