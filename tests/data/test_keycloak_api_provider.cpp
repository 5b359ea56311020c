// The two Keycloak requests field by field, and reading its answer.
#include "core/managers/internet_connection_manager.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fixture_servers.h"
#include "support/test_support.h"

#include <QTest>
#include <QUrlQuery>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

constexpr auto secret = "6b1f0c1e-2d7a-4c53-9a8e-3f5b7d9c2e41";

QStringList fieldNames(const QByteArray& body) {
    QStringList names;
    for (const auto& [name, value] : QUrlQuery(QString::fromUtf8(body)).queryItems()) {
        names << name;
    }
    return names;
}

}  // namespace

class TestKeycloakApiProvider : public QObject {
    Q_OBJECT

    test::FixtureHttpServer _keycloak;
    std::unique_ptr<KeycloakApiProvider> _provider;

private Q_SLOTS:
    void init() {
        auto internet = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
        test::spinEventLoop(3);
        QString base = _keycloak.baseUrl();
        base.chop(1);  // the setting has no trailing "/"
        _provider = std::make_unique<KeycloakApiProvider>(base, QString::fromLatin1(secret),
                                                          std::make_shared<ErrorHandler>(internet));
    }

    void tokenExchangeSendsSixFieldsAndTheSubjectHeader() {
        _keycloak.respond({200,
                           "{\"access_token\":\"A\",\"refresh_token\":\"R\","
                           "\"expires_in\":300,\"token_type\":\"Bearer\"}"});
        QCOMPARE(test::awaitValue(_provider->startSession(u"google-token"_s)),
                 (KeycloakSession{u"A"_s, u"R"_s}));
        const auto& request = _keycloak.requests().last();
        QCOMPARE(request.target, QByteArray(KeycloakQuery::tokenPath));
        QCOMPARE(request.headers.value("subject_token"), QByteArray("google-token"));
        QCOMPARE(request.headers.value("content-type"), "application/x-www-form-urlencoded");
        QCOMPARE(fieldNames(request.body),
                 (QStringList{u"client_id"_s, u"client_secret"_s, u"grant_type"_s,
                              u"subject_issuer"_s, u"subject_token_type"_s, u"subject_token"_s}));
        const QUrlQuery form(QString::fromUtf8(request.body));
        QCOMPARE(form.queryItemValue(u"client_id"_s), u"corvane-group-mobile"_s);
        QCOMPARE(form.queryItemValue(u"subject_token"_s), u"google-token"_s);
        QCOMPARE(form.queryItemValue(u"grant_type"_s, QUrl::FullyDecoded),
                 u"urn:ietf:params:oauth:grant-type:token-exchange"_s);
    }

    void refreshSendsFourFieldsAndNoSubjectHeader() {
        _keycloak.respond({200, "{\"access_token\":\"A2\",\"refresh_token\":\"R2\"}"});
        QCOMPARE(test::awaitValue(_provider->refreshSession(u"refresh-1"_s)),
                 (KeycloakSession{u"A2"_s, u"R2"_s}));
        const auto& request = _keycloak.requests().last();
        QVERIFY(!request.headers.contains("subject_token"));
        QCOMPARE(fieldNames(request.body), (QStringList{u"client_id"_s, u"grant_type"_s,
                                                        u"refresh_token"_s, u"client_secret"_s}));
    }

    void refusalsAndIncompleteAnswersFail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::newRow("401") << 401 << QByteArray("{\"error\":\"unauthorized_client\"}")
                             << u"errors.unauthorized"_s;
        QTest::newRow("400") << 400 << QByteArray("{\"error\":\"invalid_grant\"}")
                             << u"errors.unknownException"_s;
        QTest::newRow("no refresh token")
            << 200 << QByteArray("{\"access_token\":\"A\"}") << u"errors.unknownException"_s;
    }
    void refusalsAndIncompleteAnswersFail() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        _keycloak.respond({status, body});
        const auto outcome = test::await(_provider->startSession(u"t"_s));
        QVERIFY(outcome.error);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const core::AppException& error) {
            QCOMPARE(error.messageKey().value_or(QString()), key);
        }
    }

    void endSessionSendsNothing() {
        const auto before = _keycloak.requests().size();
        VELMO_AWAIT_SUCCESS(_provider->endSession());
        QCOMPARE(_keycloak.requests().size(), before);
    }
};

QTEST_GUILESS_MAIN(TestKeycloakApiProvider)
#include "test_keycloak_api_provider.moc"
