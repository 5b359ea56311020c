// The deployment file: the built-in one is valid, and a bad one is refused with the field named
// (and never with the secret's value).
#include "core/config/app_config.h"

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
    }

    void validFileParses() {
        const auto config = AppConfig::fromJson(QJsonDocument(valid()).toJson());
        QCOMPARE(config.keycloakBaseUrl, u"https://id.example.com"_s);
        QVERIFY(config.updateFeedBaseUrl.isEmpty());
        QVERIFY(config.googleClientSecret.isEmpty());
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
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
