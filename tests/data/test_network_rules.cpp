// The rules every request follows: certificate errors named by what matters, and redirects never
// followed by the clients that carry tokens and secrets.
#include "core/managers/internet_connection_manager.h"
#include "core/network/network_access.h"
#include "core/platform/google_sign_in/google_desktop_sign_in.h"
#include "data/exception/error_handler.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "protocol/velmo_be_client.h"
#include "support/approving_browser.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fixture_servers.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using core::CertificateProblem;

Q_DECLARE_METATYPE(QList<QSslError::SslError>)
Q_DECLARE_METATYPE(CertificateProblem)

class TestNetworkRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void certificateErrorsAreNamed_data() {
        using E = QSslError;
        QTest::addColumn<QList<E::SslError>>("errors");
        QTest::addColumn<CertificateProblem>("problem");
        QTest::newRow("unknown issuer")
            << QList{E::UnableToGetLocalIssuerCertificate, E::UnableToVerifyFirstCertificate}
            << CertificateProblem::unknownAuthority;
        QTest::newRow("self-signed")
            << QList{E::SelfSignedCertificate} << CertificateProblem::unknownAuthority;
        QTest::newRow("wrong host") << QList{E::HostNameMismatch} << CertificateProblem::wrongHost;
        QTest::newRow("expired") << QList{E::CertificateExpired} << CertificateProblem::expired;
        QTest::newRow("not yet valid")
            << QList{E::CertificateNotYetValid} << CertificateProblem::expired;
        QTest::newRow("expired and another host's")
            << QList{E::HostNameMismatch, E::CertificateExpired} << CertificateProblem::expired;
        QTest::newRow("expired from an unknown issuer")
            << QList{E::CertificateExpired, E::SelfSignedCertificateInChain}
            << CertificateProblem::unknownAuthority;
        QTest::newRow("revoked") << QList{E::CertificateRevoked} << CertificateProblem::other;
        QTest::newRow("none") << QList<E::SslError>{} << CertificateProblem::other;
    }
    void certificateErrorsAreNamed() {
        QFETCH(QList<QSslError::SslError>, errors);
        QFETCH(CertificateProblem, problem);
        QList<QSslError> raised;
        for (const auto error : errors) {
            raised << QSslError(error);
        }
        QCOMPARE(core::classifyCertificateErrors(raised), problem);
    }

    // A 3xx is an answer: a form with the Keycloak secret, a code exchange or a call with a token
    // must never be sent again to wherever a Location header points.
    void redirectsAreNotFollowed_data() {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("status");
        for (const QString& client : {u"backend call"_s, u"keycloak"_s, u"google token"_s}) {
            for (const int status : {301, 302, 307, 308}) {
                QTest::addRow("%s %d", qPrintable(client), status) << client << status;
            }
        }
    }
    void redirectsAreNotFollowed() {
        QFETCH(QString, client);
        QFETCH(int, status);
        test::FixtureHttpServer elsewhere;
        test::FixtureHttpServer server;
        server.respond({status,
                        "{}",
                        "application/json",
                        0,
                        {{"Location", elsewhere.baseUrl().toUtf8() + "stolen"}}});

        std::exception_ptr failure;
        if (client == u"backend call"_s) {
            protocol::Client backend(server.baseUrl(), nullptr);
            failure = test::await(backend.modules.employee.me.call()).error;
        } else if (client == u"keycloak"_s) {
            auto internet = std::make_shared<core::InternetConnectionManager>(
                std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
            test::spinEventLoop(3);
            data::KeycloakApiProvider keycloak(server.baseUrl().chopped(1), u"secret"_s,
                                               std::make_shared<data::ErrorHandler>(internet));
            failure = test::await(keycloak.refreshSession(u"refresh"_s)).error;
        } else {
            core::GoogleSignInConfig google;
            google.clientId = u"client"_s;
            google.clientSecret = u"GOCSPX-secret"_s;
            google.authorizationEndpoint = QUrl(u"https://accounts.example/auth"_s);
            google.tokenEndpoint = QUrl(server.baseUrl() + u"token"_s);
            core::GoogleDesktopSignIn signIn(google, std::make_shared<test::ApprovingBrowser>());
            failure = test::await(signIn.signIn()).error;
        }
        // A followed redirect is sent before the reply finishes.
        QVERIFY(failure);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNetworkRules)
#include "test_network_rules.moc"
