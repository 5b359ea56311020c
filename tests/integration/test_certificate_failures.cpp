// The stand-in serving a self-signed certificate, another host's, or an expired one: every client
// of the program refuses to talk to it and says why, never as an unknown failure.
#include "core/exception/app_exception.h"
#include "core/localization/app_localization.h"
#include "core/managers/internet_connection_manager.h"
#include "core/platform/google_sign_in/google_desktop_sign_in.h"
#include "data/exception/error_handler.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "devstack/devstack_fixture.h"
#include "protocol/velmo_be_client.h"
#include "support/approving_browser.h"
#include "support/fake_connectivity_monitor.h"
#include "support/test_support.h"
#include "update/updater.h"

#include <QRegularExpression>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// A function-local static, built on first use and handed out by reference, so the message handler
// appends to the same list that the test clears and searches. It lives across all data rows, which
// is why each row has to empty it first.
QStringList& logLines() {
    static QStringList lines;
    return lines;
}

// Has the signature Qt asks of a message handler. It keeps only the text and drops level and
// category, and nothing is passed on, so messages do not reach the console while it is installed.
void recordLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    logLines() << message;
}

// A substring match, so a caller can give just the beginning of a message and need not know what
// follows it on the line.
bool logged(const QString& text) {
    return std::any_of(logLines().cbegin(), logLines().cend(),
                       [&](const QString& line) { return line.contains(text); });
}

}  // namespace

class TestCertificateFailures : public QObject {
    Q_OBJECT

    // Named, and shown as the plain text of its key with the reason on the second line.
    static void expectRefused(const std::exception_ptr& failure, const QString& reason) {
        // An exception_ptr cannot be inspected directly, so it is rethrown and the catch clauses
        // sort it by type. A failed check in here returns from this helper only: the row is marked
        // as failed, but the calling test carries on with its next client.
        try {
            std::rethrow_exception(failure);
        } catch (const core::UntrustedCertificateException& refused) {
            // The exception carries a translation key, so this comparison depends on the
            // localization set up in initTestCase.
            QCOMPARE(core::AppLocalization::translate(refused.toString()),
                     u"Velmo can't verify the server's identity, so it didn't connect. Please "
                     "contact your IT support."_s);
            QVERIFY2(refused.details()->startsWith(u"127.0.0.1: the certificate "_s + reason),
                     qPrintable(*refused.details()));
        } catch (...) {
            // Every other exception type lands here, with its own message in the output to show
            // how the failure was mapped instead.
            QFAIL(qPrintable(u"not named as a refused certificate: "_s +
                             test::errorMessage(failure)));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        core::AppLocalization::initialize();
        qInstallMessageHandler(recordLog);
    }

    // A null handler gives Qt its default one back, so messages after the tests are printed again.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void refusedCertificatesAreNamed_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown authority")
            << u"self-signed"_s << u"is not from an authority this computer trusts"_s;
        QTest::newRow("wrong host") << u"wrong-host"_s << u"belongs to another server"_s;
        QTest::newRow("expired") << u"expired"_s << u"has expired"_s;
    }
    void refusedCertificatesAreNamed() {
        QFETCH(QString, certificate);
        QFETCH(QString, reason);
        logLines().clear();
        test::DevStackProcess stack;
        const QString started = stack.start({u"--tls-certificate"_s, certificate});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Wifi is reported so that the error handler has no missing network to put the failure
        // down to.
        auto internet = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
        test::spinEventLoop(3);
        auto errors = std::make_shared<data::ErrorHandler>(internet);

        // A backend call, mapped by the error handler as every guarded call is.
        protocol::Client backend(stack.backend().toString(), nullptr);
        // This client is used without the program's provider around it, so its raw error still has
        // to go through the error handler by hand.
        const auto call = test::await(backend.modules.employee.me.call(), 20000);
        QVERIFY(call.error);
        try {
            // The handler answers by throwing the mapped exception, which the catch below picks up
            // as the current one.
            errors->handleError(call.error);
        } catch (...) {
            expectRefused(std::current_exception(), reason);
        }

        // Keycloak's token exchange.
        data::KeycloakApiProvider keycloak(stack.keycloak().toString(),
                                           test::DevStackProcess::keycloakSecret(), errors);
        expectRefused(test::await(keycloak.startSession(u"google-token"_s), 20000).error, reason);

        // Google's token request, after the employee approved in the browser.
        core::GoogleSignInConfig google;
        google.clientId = test::DevStackProcess::googleClientId();
        google.authorizationEndpoint = QUrl(stack.google().toString() + u"/o/oauth2/v2/auth"_s);
        google.tokenEndpoint = QUrl(stack.google().toString() + u"/token"_s);
        core::GoogleDesktopSignIn signIn(google, std::make_shared<test::ApprovingBrowser>());
        expectRefused(test::await(signIn.signIn(), 20000).error, reason);

        // The streaming connection ends, and the log says why.
        QVERIFY(!test::await(backend.openStream()).error);
        // Opening the stream reports no error even here; the refusal shows only later in the
        // status, so it is polled for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(backend.streamStatus(), rpc::RpcStreamStatus::disconnected,
                                  20000);
        QVERIFY(logged(u"Streaming connection refused: 127.0.0.1: the certificate "_s + reason));

        // The update feed is not read, and the log says why.
        auto updater = std::make_shared<update::Updater>(stack.backend().toString() + u"updates"_s,
                                                         QString(), nullptr);
        updater->setUp();
        // The result says only that the check failed, which is why the cause is looked up in the
        // log.
        QCOMPARE(test::awaitValue(updater->check(update::Updater::CheckKind::Foreground), 20000),
                 update::Updater::CheckResult::Failed);
        QVERIFY(logged(u"SSL handshake failed"_s));

        // Not one request got through to the stand-in.
        static const QRegularExpression request(u"^(backend|keycloak|google) "_s,
                                                QRegularExpression::MultilineOption);
        // The multiline option lets the caret match at the start of each log line, so a single
        // request line of any of the three services, wherever it stands, fails the test.
        QVERIFY(!request.match(QString::fromUtf8(stack.log())).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestCertificateFailures)
#include "test_certificate_failures.moc"
