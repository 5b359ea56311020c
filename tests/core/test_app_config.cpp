// The deployment file: the built-in one is valid, and a bad one is refused with the field named
// (and never with the secret's value).
#include "core/config/app_config.h"
#include "support/test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

QJsonObject valid() {
    return QJsonObject{
        {u"backendBaseUrl"_s, u"https://api.example.com/"_s},
        {u"keycloakBaseUrl"_s, u"https://id.example.com"_s},
        {u"updateFeedBaseUrl"_s, u""_s},
        {u"updatePublicKey"_s, u"HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TPyTk="_s},
        {u"keycloakClientSecret"_s, u"6b1f0c1e-2d7a-4c53-9a8e-3f5b7d9c2e41"_s},
        {u"googleClientId"_s, u"client.apps.example.com"_s},
        {u"googleAuthorizationEndpoint"_s, u"https://accounts.example.com/auth"_s},
        {u"googleTokenEndpoint"_s, u"https://oauth.example.com/token"_s},
    };
}

}  // namespace

class TestAppConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void builtInConfigurationPointsAtLoopback() {
        const auto config = AppConfig::fromFlavor();
        QVERIFY(config.backendBaseUrl.startsWith(u"http://127.0.0.1:"_s));
        QVERIFY(config.keycloakBaseUrl.startsWith(u"http://127.0.0.1:"_s));
        QCOMPARE(config.keycloakClientSecret.size(), 36);
        QVERIFY(config.isDevelopment());
    }

    // What makes a deployment the development one, whatever else it holds.
    void developmentDeploymentIsRecognised_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");  // empty: a company deployment
        const QString companyKey = u"r5YvN0m8yE2m8bLr9sWq4zQy1vX0cJb7d3nL2kPq6aU="_s;
        QTest::newRow("company") << u"updatePublicKey"_s << companyKey << QString();
        QTest::newRow("stand-in's key")
            << u"updatePublicKey"_s << QString::fromLatin1(AppConfig::standInUpdatePublicKey)
            << u"updatePublicKey"_s;
        QTest::newRow("feed on loopback")
            << u"updateFeedBaseUrl"_s << u"http://127.0.0.1:8787/updates"_s
            << u"updateFeedBaseUrl"_s;
        QTest::newRow("backend on IPv6 loopback")
            << u"backendBaseUrl"_s << u"http://[::1]:8787/"_s << u"backendBaseUrl"_s;
        QTest::newRow("token endpoint on localhost")
            << u"googleTokenEndpoint"_s << u"https://localhost/token"_s << u"googleTokenEndpoint"_s;
    }
    void developmentDeploymentIsRecognised() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QJsonObject json = valid();
        json[u"updatePublicKey"_s] = u"r5YvN0m8yE2m8bLr9sWq4zQy1vX0cJb7d3nL2kPq6aU="_s;
        json[field] = value;
        const auto config = AppConfig::fromJson(QJsonDocument(json).toJson());
        QCOMPARE(config.isDevelopment(), !reason.isEmpty());
        QVERIFY(config.developmentReason().contains(reason));
    }

    // Also as Notepad on older Windows saves it, with a byte order mark in front.
    void validFileParses_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray text = QJsonDocument(valid()).toJson();
        QTest::newRow("plain") << text;
        QTest::newRow("byte order mark") << "\xef\xbb\xbf" + text;
    }
    void validFileParses() {
        QFETCH(QByteArray, text);
        const auto config = AppConfig::fromJson(text);
        QCOMPARE(config.keycloakBaseUrl, u"https://id.example.com"_s);
        QVERIFY(config.updateFeedBaseUrl.isEmpty());
        QVERIFY(config.googleClientSecret.isEmpty());
    }

    // Every rule of the file, as edits of a valid one: accepted, or refused with the field named
    // and never with a secret's value.
    void editsOfAValidFile_data() {
        QTest::addColumn<QJsonObject>("edits");  // null: the field left out
        QTest::addColumn<QString>("named");      // empty: accepted

        // Every address, with each scheme, towards loopback and towards other hosts: plain http
        // only for a loopback address, WebSocket schemes never (the file holds web addresses;
        // the streaming one is derived from the backend's).
        const QStringList fields{u"backendBaseUrl"_s, u"keycloakBaseUrl"_s, u"updateFeedBaseUrl"_s,
                                 u"googleAuthorizationEndpoint"_s, u"googleTokenEndpoint"_s};
        const QList<std::pair<QString, bool>> hosts{{u"127.0.0.1:8787"_s, true},
                                                    {u"127.10.0.3"_s, true},
                                                    {u"[::1]:8787"_s, true},
                                                    {u"localhost:8787"_s, false},
                                                    {u"127.0.0.1.example.com"_s, false},
                                                    {u"10.0.0.5"_s, false},
                                                    {u"api.example.com"_s, false}};
        for (const QString& field : fields) {
            for (const auto& [host, loopback] : hosts) {
                for (const QString& scheme : {u"http"_s, u"https"_s, u"ws"_s, u"wss"_s}) {
                    const bool accepted = scheme == u"https"_s || (scheme == u"http"_s && loopback);
                    const QString url = scheme + u"://"_s + host + u"/x"_s;
                    QTest::addRow("%s %s", qPrintable(field), qPrintable(url))
                        << QJsonObject{{field, url}} << (accepted ? QString() : field);
                }
            }
        }

        // An update feed comes with the key its installers are checked against.
        const QString feed = u"https://updates.example.com/velmo"_s;
        const QString key = u"HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TPyTk="_s;
        const auto update = [](const QString& feed, const QString& key) {
            return QJsonObject{{u"updateFeedBaseUrl"_s, feed}, {u"updatePublicKey"_s, key}};
        };
        const QString keyNamed = u"updatePublicKey"_s;
        QTest::newRow("feed with key") << update(feed, key) << QString();
        QTest::newRow("feed without key") << update(feed, u""_s) << keyNamed;
        QTest::newRow("no feed, no key") << update(u""_s, u""_s) << QString();
        QTest::newRow("key too short")
            << update(feed, u"HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TP"_s) << keyNamed;
        QTest::newRow("key not base64") << update(feed, u"<release key>"_s) << keyNamed;

        // Google's endpoints need the client secret; a look-alike host is not Google's.
        const QString auth = u"https://accounts.google.com/o/oauth2/v2/auth"_s;
        const QString token = u"https://oauth2.googleapis.com/token"_s;
        const auto google = [](const QString& auth, const QString& token, const QString& secret) {
            return QJsonObject{{u"googleAuthorizationEndpoint"_s, auth},
                               {u"googleTokenEndpoint"_s, token},
                               {u"googleClientSecret"_s, secret}};
        };
        const QString secretNamed = u"googleClientSecret"_s;
        QTest::newRow("google without secret") << google(auth, token, u""_s) << secretNamed;
        QTest::newRow("google with secret") << google(auth, token, u"GOCSPX-x"_s) << QString();
        QTest::newRow("google token endpoint only")
            << google(u"https://sso.example.com/auth"_s, token, u""_s) << secretNamed;
        QTest::newRow("look-alike host")
            << google(u"https://accounts.google.com.example.com/auth"_s,
                      u"https://notgoogleapis.com/token"_s, u""_s)
            << QString();

        // Values of the wrong kind.
        const auto one = [](const QString& field, const QJsonValue& value) {
            return QJsonObject{{field, value}};
        };
        QTest::newRow("missing backend")
            << one(u"backendBaseUrl"_s, QJsonValue::Null) << u"backendBaseUrl"_s;
        QTest::newRow("relative backend")
            << one(u"backendBaseUrl"_s, u"api/"_s) << u"backendBaseUrl"_s;
        QTest::newRow("keycloak trailing slash")
            << one(u"keycloakBaseUrl"_s, u"https://id.example.com/"_s) << u"keycloakBaseUrl"_s;
        QTest::newRow("secret not a uuid")
            << one(u"keycloakClientSecret"_s, u"s3cr3t-value"_s) << u"keycloakClientSecret"_s;
        QTest::newRow("client id a number") << one(u"googleClientId"_s, 42) << u"googleClientId"_s;
        QTest::newRow("client id a placeholder")
            << one(u"googleClientId"_s, u"<client id>.apps.googleusercontent.com"_s)
            << u"googleClientId"_s;
        QTest::newRow("client secret a placeholder")
            << one(u"googleClientSecret"_s, u"<s3cr3t>"_s) << u"googleClientSecret"_s;
    }
    void editsOfAValidFile() {
        QFETCH(QJsonObject, edits);
        QFETCH(QString, named);
        auto object = valid();
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            if (it.value().isNull()) {
                object.remove(it.key());
            } else {
                object[it.key()] = it.value();
            }
        }
        try {
            const auto config = AppConfig::fromJson(QJsonDocument(object).toJson());
            QVERIFY2(named.isEmpty(), "accepted");
            // What was accepted is what is used.
            QCOMPARE(config.updatePublicKey, object.value(u"updatePublicKey"_s).toString());
            QCOMPARE(config.googleClientSecret, object.value(u"googleClientSecret"_s).toString());
        } catch (const std::invalid_argument& error) {
            const auto message = QString::fromUtf8(error.what());
            QVERIFY2(!named.isEmpty(), qPrintable(message));
            QVERIFY2(message.contains(named), qPrintable(message));
            QVERIFY(!message.contains(u"s3cr3t"_s));
        }
    }

    void aFileThatIsNotAnObjectIsRefused() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)AppConfig::fromJson("[1, 2]"));
    }

    // The company template is refused as it is, for each placeholder on its own, and accepted
    // once every placeholder is filled.
    void companyTemplateNeedsEveryPlaceholderFilled() {
        QFile file(QStringLiteral(VELMO_COMPANY_TEMPLATE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject templated = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject filled{
            {u"backendBaseUrl"_s, u"https://velmo-api.corvane.example/"_s},
            {u"keycloakBaseUrl"_s, u"https://id.corvane.example"_s},
            {u"updateFeedBaseUrl"_s, u"https://updates.corvane.example/velmo"_s},
            {u"updatePublicKey"_s, u"HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TPyTk="_s},
            {u"keycloakClientSecret"_s, u"6b1f0c1e-2d7a-4c53-9a8e-3f5b7d9c2e41"_s},
            {u"googleClientId"_s, u"1234-abcd.apps.googleusercontent.com"_s},
            {u"googleClientSecret"_s, u"GOCSPX-abc_123"_s},
        };
        QJsonObject complete = templated;
        for (auto it = filled.begin(); it != filled.end(); ++it) {
            QVERIFY2(templated.contains(it.key()), qPrintable(it.key()));
            complete[it.key()] = it.value();
        }
        const AppConfig config = AppConfig::fromJson(QJsonDocument(complete).toJson());
        QCOMPARE(config.googleTokenEndpoint, u"https://oauth2.googleapis.com/token"_s);

        for (auto it = filled.begin(); it != filled.end(); ++it) {
            QJsonObject left = complete;
            left[it.key()] = templated.value(it.key());
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     (void)AppConfig::fromJson(QJsonDocument(left).toJson()));
        }
    }

    // Text that is not JSON, and text that QJsonDocument read but the strict reader refuses:
    // refused alike, saying where the text goes wrong and never quoting it.
    void unreadableFileIsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray text = QJsonDocument(valid()).toJson();
        QTest::newRow("cut short") << text.left(text.size() / 2);
        QTest::newRow("not JSON") << QByteArray("backendBaseUrl = https://api.example.com/");
        for (const auto& [name, refused] : velmo::test::strictReaderRefusals(
                 text, "\"keycloakBaseUrl\": \"https://s3cr3t.example.com\"")) {
            if (!refused.startsWith("\xef\xbb\xbf")) {  // a file's mark is read past
                QTest::newRow(name.constData()) << refused;
            }
        }
    }
    void unreadableFileIsRefused() {
        QFETCH(QByteArray, text);
        try {
            (void)AppConfig::fromJson(text);
            QFAIL("expected a failure");
        } catch (const std::invalid_argument& error) {
            const auto message = QString::fromUtf8(error.what());
            QVERIFY2(message.startsWith(u"Deployment configuration: not a JSON object ("_s),
                     qPrintable(message));
            QVERIFY2(message.contains(u" at offset "_s), qPrintable(message));
            QVERIFY(!message.contains(u"s3cr3t"_s) && !message.contains(u"6b1f0c1e"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
