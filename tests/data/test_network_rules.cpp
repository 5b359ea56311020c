// The rules every request follows: certificate errors named by what matters, the proxy chosen
// from the system's variables as curl would, and redirects never followed nor Windows sign-ins
// given by the clients that carry tokens and secrets.
#include "core/localization/app_localization.h"
#include "core/managers/internet_connection_manager.h"
#include "core/network/network_access.h"
#include "core/network/system_proxy.h"
#include "core/platform/google_sign_in/google_desktop_sign_in.h"
#include "core/platform/tls_backend.h"
#include "data/exception/error_handler.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "protocol/velmo_be_client.h"
#include "support/approving_browser.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fixture_servers.h"
#include "support/test_support.h"

#include <QNetworkProxyQuery>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using core::CertificateProblem;

Q_DECLARE_METATYPE(QList<QSslError::SslError>)
Q_DECLARE_METATYPE(CertificateProblem)

namespace {

QString describe(const QNetworkProxy& proxy) {
    QString kind;
    switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            return u"direct"_s;
        case QNetworkProxy::HttpProxy:
            kind = u"http "_s;
            break;
        case QNetworkProxy::Socks5Proxy:
            kind = u"socks5 "_s;
            break;
        default:
            kind = u"other "_s;
    }
    const QString user =
        proxy.user().isEmpty() ? QString() : proxy.user() + u':' + proxy.password() + u'@';
    return kind + user + proxy.hostName() + u':' + QString::number(proxy.port());
}

// "https://host:port/" asks for a request; "tunnel https host port" for a socket tagged as
// QWebSocket tags it ("-" for no tag).
QNetworkProxyQuery queryFor(const QString& target) {
    if (!target.startsWith(u"tunnel "_s)) {
        return QNetworkProxyQuery(QUrl(target));
    }
    const QStringList parts = target.split(u' ');
    return QNetworkProxyQuery(parts[2], parts[3].toInt(), parts[1] == u"-"_s ? QString() : parts[1],
                              QNetworkProxyQuery::TcpSocket);
}

const QStringList clients{u"backend call"_s, u"keycloak"_s, u"google token"_s};

// One request of `client` to `server`; its failure, if any.
std::exception_ptr callWith(const QString& client, const test::FixtureHttpServer& server) {
    if (client == u"backend call"_s) {
        protocol::Client backend(server.baseUrl(), nullptr);
        return test::await(backend.modules.employee.me.call()).error;
    }
    if (client == u"keycloak"_s) {
        auto internet = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
        test::spinEventLoop(3);
        data::KeycloakApiProvider keycloak(server.baseUrl().chopped(1), u"secret"_s,
                                           std::make_shared<data::ErrorHandler>(internet));
        return test::await(keycloak.refreshSession(u"refresh"_s)).error;
    }
    core::GoogleSignInConfig google;
    google.clientId = u"client"_s;
    google.clientSecret = u"GOCSPX-secret"_s;
    google.authorizationEndpoint = QUrl(u"https://accounts.example/auth"_s);
    google.tokenEndpoint = QUrl(server.baseUrl() + u"token"_s);
    core::GoogleDesktopSignIn signIn(google, std::make_shared<test::ApprovingBrowser>());
    return test::await(signIn.signIn()).error;
}

// The text the employee is shown for `failure`.
QString shownText(const std::exception_ptr& failure) {
    std::optional<QString> key;
    try {
        std::rethrow_exception(failure);
    } catch (const core::AppException& mapped) {
        key = mapped.messageKey();
    } catch (...) {
        auto internet = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
        test::spinEventLoop(3);
        key = data::ErrorHandler(internet).map(std::current_exception())->messageKey();
    }
    return core::AppLocalization::translate(key.value_or(u"-"_s));
}

}  // namespace

class TestNetworkRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { core::AppLocalization::initialize(); }

    // Windows makes TLS with Schannel alone (never OpenSSL, whose configuration file another
    // user may write); Linux with the system's OpenSSL. First: the choice holds only before any
    // TLS is used.
    void tlsIsThePlatforms() {
        QVERIFY(core::chooseTlsBackend());
        (void)QSslConfiguration::defaultConfiguration();
#ifdef Q_OS_WIN
        QCOMPARE(QSslSocket::activeBackend(), u"schannel"_s);
#else
        QCOMPARE(QSslSocket::activeBackend(), u"openssl"_s);
#endif
    }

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

    void proxyFromTheVariables_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("proxy");
        const QString api = u"https://api.corp.example/"_s;
        const QString p = u"https_proxy=http://proxy.corp.example:3128"_s;
        const QString viaP = u"http proxy.corp.example:3128"_s;
        QTest::newRow("https") << QStringList{p} << api << viaP;
        QTest::newRow("upper case, no scheme")
            << QStringList{u"HTTPS_PROXY=proxy.corp.example:3128"_s} << api << viaP;
        QTest::newRow("no port") << QStringList{u"https_proxy=http://proxy.corp.example"_s} << api
                                 << u"http proxy.corp.example:1080"_s;
        QTest::newRow("credentials")
            << QStringList{u"https_proxy=http://alice:s%40cret@proxy.corp.example:3128"_s} << api
            << u"http alice:s@cret@proxy.corp.example:3128"_s;
        QTest::newRow("http_proxy is for http only")
            << QStringList{u"http_proxy=http://web.corp.example:8080"_s} << api << u"direct"_s;
        QTest::newRow("http") << QStringList{u"http_proxy=http://web.corp.example:8080"_s}
                              << u"http://10.0.0.5/"_s << u"http web.corp.example:8080"_s;
        QTest::newRow("HTTP_PROXY is ignored")
            << QStringList{u"HTTP_PROXY=http://web.corp.example:8080"_s} << u"http://10.0.0.5/"_s
            << u"direct"_s;
        QTest::newRow("all_proxy") << QStringList{u"ALL_PROXY=socks5://socks.corp.example:1081"_s}
                                   << api << u"socks5 socks.corp.example:1081"_s;
        const QStringList both{p, u"http_proxy=http://web.corp.example:8080"_s};
        QTest::newRow("wss tunnel") << both << u"tunnel https api.corp.example 443"_s << viaP;
        QTest::newRow("ws tunnel")
            << both << u"tunnel http api.corp.example 80"_s << u"http web.corp.example:8080"_s;
        QTest::newRow("untagged tunnel") << both << u"tunnel - api.corp.example 443"_s << viaP;
        QTest::newRow("no_proxy domain")
            << QStringList{p, u"no_proxy=corp.example"_s} << api << u"direct"_s;
        QTest::newRow("no_proxy the domain itself") << QStringList{p, u"no_proxy=corp.example"_s}
                                                    << u"https://corp.example/"_s << u"direct"_s;
        QTest::newRow("no_proxy is no suffix match")
            << QStringList{p, u"no_proxy=corp.example"_s} << u"https://notcorp.example/"_s << viaP;
        QTest::newRow("no_proxy leading dot")
            << QStringList{p, u"NO_PROXY=.corp.example"_s} << api << u"direct"_s;
        QTest::newRow("no_proxy wildcard")
            << QStringList{p, u"no_proxy=localhost, *.corp.example"_s} << api << u"direct"_s;
        QTest::newRow("no_proxy network")
            << QStringList{p, u"no_proxy=10.0.0.0/8"_s} << u"https://10.1.2.3/"_s << u"direct"_s;
        QTest::newRow("no_proxy other network")
            << QStringList{p, u"no_proxy=10.0.0.0/8"_s} << u"https://11.1.2.3/"_s << viaP;
        QTest::newRow("no_proxy address")
            << QStringList{p, u"no_proxy=10.1.2.3"_s} << u"https://10.1.2.4/"_s << viaP;
        QTest::newRow("no_proxy everything")
            << QStringList{p, u"no_proxy=*"_s} << api << u"direct"_s;
        QTest::newRow("loopback never")
            << QStringList{p} << u"https://127.0.0.1:8787/"_s << u"direct"_s;
        QTest::newRow("loopback tunnel never")
            << QStringList{p} << u"tunnel https ::1 8787"_s << u"direct"_s;
        QTest::newRow("localhost never")
            << QStringList{p} << u"https://localhost:8787/"_s << u"direct"_s;
        QTest::newRow("a TLS proxy Qt cannot speak")
            << QStringList{u"https_proxy=https://proxy.corp.example:3128"_s} << api << u"direct"_s;
    }
    void proxyFromTheVariables() {
        QFETCH(QStringList, variables);
        QFETCH(QString, target);
        QFETCH(QString, proxy);
        core::SystemProxyFactory factory([&](const char* name) {
            for (const QString& variable : variables) {
                if (variable.section(u'=', 0, 0) == QLatin1StringView(name)) {
                    return variable.section(u'=', 1).toUtf8();
                }
            }
            return QByteArray();
        });
        const auto chosen = factory.queryProxy(queryFor(target));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(describe(chosen.first()), proxy);
    }

    // Without any of the variables the system's own settings decide.
    void withoutVariablesTheSystemDecides() {
        core::SystemProxyFactory factory([](const char*) { return QByteArray(); });
        const QNetworkProxyQuery query(QUrl(u"https://api.corp.example/"_s));
        QCOMPARE(factory.queryProxy(query), QNetworkProxyFactory::systemProxyForQuery(query));
    }

    // A 3xx is an answer: a form with the Keycloak secret, a code exchange or a call with a token
    // must never be sent again to wherever a Location header points.
    void redirectsAreNotFollowed_data() {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("status");
        for (const QString& client : clients) {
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

        // A followed redirect is sent before the reply finishes.
        QVERIFY(callWith(client, server));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // A server that asks for a Windows sign-in gets none (on Windows Qt would answer NTLM and
    // Negotiate with the employee's credentials by itself), and the employee reads why.
    void windowsSignInIsNeverGiven_data() {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QByteArray>("challenge");
        for (const QString& client : clients) {
            for (const char* challenge : {"NTLM", "Negotiate", "Basic realm=\"corp\", NTLM"}) {
                QTest::addRow("%s, %s", qPrintable(client), challenge)
                    << client << QByteArray(challenge);
            }
        }
    }
    void windowsSignInIsNeverGiven() {
        QFETCH(QString, client);
        QFETCH(QByteArray, challenge);
        test::FixtureHttpServer server;
        server.respond({401, "{}", "application/json", 0, {{"WWW-Authenticate", challenge}}});

        const std::exception_ptr failure = callWith(client, server);
        QVERIFY(failure);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!server.requests().constFirst().headers.contains("authorization"));
        QCOMPARE(shownText(failure), QString::fromLatin1(core::WindowsSignInRefused::text));
    }

    // HTTP/2 is never offered: Qt 6.4's HTTP/2 code has known faults.
    void requestsNeverOfferHttp2() {
        test::FixtureHttpServer server;
        server.respond({200, "{}", "application/json", 0, {}});
        core::NetworkAccessManager manager;
        const std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(server.baseUrl()))));
        QVERIFY(!reply->request().attribute(QNetworkRequest::Http2AllowedAttribute, true).toBool());
    }

    // A 401 without a Windows challenge stays what it was: the backend's word on the session.
    void plainUnauthorizedIsNoSignInRequest() {
        test::FixtureHttpServer server;
        server.respond({401, "{}", "application/json", 0, {{"WWW-Authenticate", "Bearer"}}});
        QCOMPARE(shownText(callWith(u"backend call"_s, server)),
                 core::AppLocalization::translate("errors.unauthorized"));
    }
};

QTEST_GUILESS_MAIN(TestNetworkRules)
#include "test_network_rules.moc"
