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

    // Every address of the file, with each scheme, towards loopback and towards other hosts:
    // plain http only for a loopback address, WebSocket schemes never (the file holds web
    // addresses; the streaming one is derived from the backend's).
    void addressesNeedTlsExceptForLoopback_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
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
                        << field << url << accepted;
                }
            }
        }
    }
    void addressesNeedTlsExceptForLoopback() {
        QFETCH(QString, field);
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        auto object = valid();
        object[field] = url;
        try {
            (void)AppConfig::fromJson(QJsonDocument(object).toJson());
            QVERIFY2(accepted, "a cleartext or non-web address was accepted");
        } catch (const std::invalid_argument& error) {
            QVERIFY2(!accepted, error.what());
            QVERIFY(QString::fromUtf8(error.what()).contains(field));
        }
    }

    // An update feed comes with the key its installers are checked against.
    void updateFeedNeedsAPublicKey_data() {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        const QString feed = u"https://updates.example.com/velmo"_s;
        const QString key = u"HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TPyTk="_s;
        QTest::newRow("feed with key") << feed << key << true;
        QTest::newRow("feed without key") << feed << u""_s << false;
        QTest::newRow("no feed, no key") << u""_s << u""_s << true;
        QTest::newRow("key too short")
            << feed << u"HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TP"_s << false;
        QTest::newRow("not base64") << feed << u"<release key>"_s << false;
    }
    void updateFeedNeedsAPublicKey() {
        QFETCH(QString, feed);
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        auto object = valid();
        object[u"updateFeedBaseUrl"_s] = feed;
        object[u"updatePublicKey"_s] = key;
        try {
            const auto config = AppConfig::fromJson(QJsonDocument(object).toJson());
            QVERIFY(accepted);
            QCOMPARE(config.updatePublicKey, key);
        } catch (const std::invalid_argument& error) {
            QVERIFY2(!accepted, error.what());
            QVERIFY(QString::fromUtf8(error.what()).contains(u"updatePublicKey"_s));
        }
    }

    void googleEndpointsNeedTheClientSecret_data() {
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("accepted");
        const QString auth = u"https://accounts.google.com/o/oauth2/v2/auth"_s;
        const QString token = u"https://oauth2.googleapis.com/token"_s;
        QTest::newRow("google without secret") << auth << token << u""_s << false;
        QTest::newRow("google with secret") << auth << token << u"GOCSPX-x"_s << true;
        QTest::newRow("google token endpoint only")
            << u"https://sso.example.com/auth"_s << token << u""_s << false;
        QTest::newRow("look-alike host") << u"https://accounts.google.com.example.com/auth"_s
                                         << u"https://notgoogleapis.com/token"_s << u""_s << true;
    }
    void googleEndpointsNeedTheClientSecret() {
        QFETCH(QString, authorization);
        QFETCH(QString, token);
        QFETCH(QString, secret);
        QFETCH(bool, accepted);
        auto object = valid();
        object[u"googleAuthorizationEndpoint"_s] = authorization;
        object[u"googleTokenEndpoint"_s] = token;
        object[u"googleClientSecret"_s] = secret;
        try {
            const auto config = AppConfig::fromJson(QJsonDocument(object).toJson());
            QVERIFY(accepted);
            QCOMPARE(config.googleClientSecret, secret);
        } catch (const std::invalid_argument& error) {
            QVERIFY2(!accepted, error.what());
            QVERIFY(QString::fromUtf8(error.what()).contains(u"googleClientSecret"_s));
        }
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

    void badFileIsRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("missing backend")
            << u"backendBaseUrl"_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("relative backend") << u"backendBaseUrl"_s << QJsonValue(u"api/"_s);
        QTest::newRow("keycloak trailing slash")
            << u"keycloakBaseUrl"_s << QJsonValue(u"https://id.example.com/"_s);
        QTest::newRow("secret not a uuid")
            << u"keycloakClientSecret"_s << QJsonValue(u"s3cr3t-value"_s);
        QTest::newRow("client id a number") << u"googleClientId"_s << QJsonValue(42);
        QTest::newRow("client id a placeholder")
            << u"googleClientId"_s << QJsonValue(u"<client id>.apps.googleusercontent.com"_s);
        QTest::newRow("client secret a placeholder")
            << u"googleClientSecret"_s << QJsonValue(u"<s3cr3t>"_s);
    }
    void badFileIsRefused() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        auto object = valid();
        if (value.isUndefined()) {
            object.remove(field);
        } else {
            object[field] = value;
        }
        try {
            (void)AppConfig::fromJson(QJsonDocument(object).toJson());
            QFAIL("expected a failure");
        } catch (const std::invalid_argument& error) {
            const auto message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(field), qPrintable(message));
            QVERIFY(!message.contains(u"s3cr3t"_s));
        }
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)AppConfig::fromJson("[1, 2]"));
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
