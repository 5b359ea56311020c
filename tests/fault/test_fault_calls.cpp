// Every request ends, whatever the server does: refused, reset mid-body, silent, stalled after
// the headers, dripping a byte a second, or answering 200 MB. The My devices page leaves its
// loader for one clear popup (a stalled server reads like an unreachable one), the token, feed
// and picture clients fail on their own, oversized answers are cut as soon as they pass their
// cap, and nothing stored changes.
#include "core/managers/internet_connection_manager.h"
#include "core/platform/google_sign_in/google_desktop_sign_in.h"
#include "data/device/device_provider_impl.h"
#include "data/device/device_repository_impl.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_provider.h"
#include "pages/my_devices/bloc/my_devices_bloc.h"
#include "pages/page_fakes.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fault_servers.h"
#include "support/test_support.h"
#include "ui_kit/components/app_network_image_widget.h"
#include "update/updater.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::FaultHttpServer;
using Fault = FaultHttpServer::Fault;

// The fault travels through QtTest's data table as a QVariant, for addColumn and QFETCH. The macro
// has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(FaultHttpServer::Fault)

namespace {

constexpr qint64 MiB = core::limits::MiB;

// Short enough for a quick suite, long enough that a byte a second keeps the idle limit happy
// and only the transfer limit ends the drip.
constexpr core::ReplyLimits quickLimits{5s, 1500ms, 3s, core::limits::rpcCall.maxBytes};

// The employee in the browser: approves at once by calling the loopback listener back.
class ApprovingBrowser final : public core::BrowserLauncher {
public:
    // Only the query of the sign-in address is read; the address itself is never requested. The
    // call returns before the callback arrives, which needs the caller's event loop to run.
    bool open(const QUrl& url) override {
        const QUrlQuery query(url);
        QUrl redirect(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        // The state goes back exactly as it came. It stays percent-encoded because it is pasted
        // into a raw query, while redirect_uri above is decoded because it is parsed as a URL of
        // its own.
        redirect.setQuery(u"code=one-time&state="_s +
                          query.queryItemValue(u"state"_s, QUrl::FullyEncoded));
        // Nobody waits for this reply; as a child of the manager it is freed together with it.
        network.get(QNetworkRequest(redirect))->setParent(&network);
        return true;
    }
    QNetworkAccessManager network;
};

}  // namespace

class TestFaultCalls : public QObject {
    Q_OBJECT

    QTemporaryDir _settingsDir;

private Q_SLOTS:
    // QtTest runs this after each data row, not just after each function, so a row does not
    // inherit what the one before left in the locator.
    void cleanup() { core::getIt().reset(); }

    void myDevicesEndsInOneClearPopup_data() {
        QTest::addColumn<int>("port");  // 0: the fault server's
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("details");

        // Five of the seven rows expect this same message without details. The two oversized
        // answers are reported differently, with the cap named in the details.
        const QString unreachable = u"errors.notAbleToConnectToServer"_s;
        // The fault is a filler here: a non-zero port sends the request past the fault server,
        // which is still created but gets no connection.
        QTest::newRow("connection refused") << int(FaultHttpServer::refusedPort()) << Fault::silent
                                            << true << unreachable << QString();
        QTest::newRow("reset mid-body")
            << 0 << Fault::resetMidBody << true << unreachable << QString();
        QTest::newRow("no answer at all") << 0 << Fault::silent << true << unreachable << QString();
        QTest::newRow("stall after the headers")
            << 0 << Fault::stallAfterHeaders << true << unreachable << QString();
        // The gaps of one second stay under the 1500 ms idle limit of quickLimits, so the call
        // runs on until the 3 s limit for the whole transfer.
        QTest::newRow("a byte a second") << 0 << Fault::drip << true << unreachable << QString();
        QTest::newRow("200 MB announced")
            << 0 << Fault::huge << true << u"errors.unknownException"_s
            << u"FormatException: The answer is larger than 4 MiB"_s;
        // Without an announced length the client cannot tell the size from the headers and has to
        // count the bytes as they arrive. The cap of 4 MiB is the one quickLimits takes from
        // core::limits::rpcCall.
        QTest::newRow("200 MB without a length")
            << 0 << Fault::huge << false << u"errors.unknownException"_s
            << u"FormatException: The answer is larger than 4 MiB"_s;
    }

    void myDevicesEndsInOneClearPopup() {
        QFETCH(int, port);
        QFETCH(Fault, fault);
        QFETCH(bool, announceLength);
        QFETCH(QString, message);
        QFETCH(QString, details);

        FaultHttpServer server(fault);
        server.announceLength = announceLength;
        const QString baseUrl = port ? u"http://127.0.0.1:%1/"_s.arg(port) : server.baseUrl();

        // The real chain below the page: provider guard, error handler, RPC client.
        auto preferences = std::make_shared<SharedPreferencesProvider>(
            std::make_unique<QSettings>(_settingsDir.filePath(u"velmo.ini"_s),
                                        QSettings::IniFormat),
            std::make_shared<MemorySecureStore>());
        VELMO_AWAIT_SUCCESS(preferences->initialize());
        // The tokens are never checked by a real backend here. The session is stored so that the
        // end of the test can show that a failed call left it as it was.
        const protocol::authorization::AuthSession session(u"a.b.c"_s, u"d.e.f"_s);
        QVERIFY(test::awaitValue(preferences->setSession(session)));
        auto internet = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
        // Gives the connection manager a few turns of the event loop to take in the wifi reading
        // before a failing call makes the error handler depend on it.
        test::spinEventLoop(3);
        auto clientProvider = std::make_shared<ServerPodClientProvider>(
            baseUrl, std::make_shared<ServerPodKeyManager>(preferences));
        rpc::RpcClient::Timeouts timeouts;
        // Only the limits for calls are replaced. They have to be in place before the bloc is
        // created, since creating it already starts the load.
        timeouts.call = quickLimits;
        clientProvider->client().setTimeouts(timeouts);
        auto serverPod = std::make_shared<ServerPodProvider>(
            clientProvider, std::make_shared<ErrorHandler>(internet));
        test::RouterWithPopups router;
        auto bloc = pages::MyDevicesBloc::create(
            std::make_shared<domain::FetchDevicesUseCase>(std::make_shared<DeviceRepositoryImpl>(
                std::make_shared<DeviceProviderImpl>(serverPod))),
            router.router);

        // Ten seconds is more than any limit in quickLimits, so running out of time here means
        // that no limit ended the request.
        QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().isLoading, 10000);
        QVERIFY(bloc->state().hasError);
        // Exactly one: a failure reported by two layers of the chain would show up as a second
        // popup.
        QCOMPARE(router.popupCount(), 1);
        QCOMPARE(router.popup(0).message(), message);
        // Absent details and empty ones count as the same here, which is what the rows with
        // QString() rely on.
        QCOMPARE(router.popup(0).details().value_or(QString()), details);
        if (fault == Fault::huge) {
            // Cut once past the cap, not read to the end.
            QVERIFY2(server.bodyBytesSent() < 16 * MiB,
                     qPrintable(QString::number(server.bodyBytesSent())));
            // The client has to drop the connection, not just stop reading. The server notices
            // that a little later, hence the retrying compare.
            QTRY_COMPARE(server.clientsGone(), 1);
        }
        QCOMPARE(preferences->getSession(), session);
        bloc->close();
    }

    // Four clients with two faults each make eight rows. The failure is only a fragment of the
    // expected text, because the clients report it in different places and wordings.
    void otherClientsEndToo_data() {
        QTest::addColumn<QString>("client");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("failure");
        for (const QString& client : {u"keycloak"_s, u"google"_s, u"feed"_s, u"picture"_s}) {
            QTest::addRow("%s, stalled", qPrintable(client))
                << client << Fault::stallAfterHeaders << u"No answer for 300 ms"_s;
            QTest::addRow("%s, 200 MB", qPrintable(client))
                << client << Fault::huge << u"The answer is larger than"_s;
        }
    }

    void otherClientsEndToo() {
        QFETCH(QString, client);
        QFETCH(Fault, fault);
        QFETCH(QString, failure);
        FaultHttpServer server(fault);
        server.announceLength = false;
        // The idle limit of 300 ms is far below the two of 5 s, so a stall runs into it first. The
        // rows quote that number, so both have to change together.
        const core::ReplyLimits limits{5s, 300ms, 5s, 64 * core::limits::KiB};
        QStringList log;
        // Installed before the branches so that it catches the updater's messages, the only ones
        // read back.
        test::LogCapture capture(&log);

        if (client == u"keycloak"_s) {
            auto internet = std::make_shared<core::InternetConnectionManager>(
                std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
            test::spinEventLoop(3);
            KeycloakApiProvider keycloak(server.baseUrl(), u"secret"_s,
                                         std::make_shared<ErrorHandler>(internet));
            keycloak.httpClient().setLimits(limits);
            const auto outcome = test::await(keycloak.startSession(u"google-token"_s), 10000);
            QVERIFY(outcome.error);
            // Rethrowing lets the catch pick out the concrete type and its details. Another type
            // would leave the test function uncaught and fail the test that way.
            try {
                std::rethrow_exception(outcome.error);
            } catch (const core::UnknownAppException& error) {
                QVERIFY2(error.details()->contains(failure), qPrintable(*error.details()));
            }
        } else if (client == u"google"_s) {
            core::GoogleSignInConfig config;
            config.clientId = u"client"_s;
            // ApprovingBrowser takes only the query from this address, so nothing has to listen on
            // port 1. The token request is the one that meets the fault.
            config.authorizationEndpoint = QUrl(u"http://127.0.0.1:1/auth"_s);
            config.tokenEndpoint = QUrl(server.baseUrl() + u"token"_s);
            config.tokenLimits = limits;
            core::GoogleDesktopSignIn google(config, std::make_shared<ApprovingBrowser>());
            const auto outcome = test::await(google.signIn(), 10000);
            QVERIFY(outcome.finished && outcome.error);
            QVERIFY2(test::errorMessage(outcome.error).contains(failure),
                     qPrintable(test::errorMessage(outcome.error)));
        } else if (client == u"feed"_s) {
            // A failed check is a normal result, not an exception, so the outcome carries the
            // value Failed and the reason is found in the log. The limits are set before setUp and
            // check, so that the first request already has them.
            auto updater = std::make_shared<update::Updater>(server.baseUrl(), QString(), nullptr);
            updater->setFeedLimits(limits);
            updater->setUp();
            const auto outcome =
                test::await(updater->check(update::Updater::CheckKind::Foreground), 10000);
            QCOMPARE(*outcome.value, update::Updater::CheckResult::Failed);
            QVERIFY2(log.join(u'\n').contains(failure), qPrintable(log.join(u'\n')));
        } else {
            // The limits belong to the class, not to one picture. They are set before the widget
            // exists and handed back with nullopt at the end of the branch.
            ui_kit::NetworkImageLoader::setLimits(limits);
            ui_kit::AppNetworkImageWidget picture(server.baseUrl() + u"photo.png"_s,
                                                  theme::AppIcon(":/velmo/theme/icons/user.svg"),
                                                  40);
            QSignalSpy failed(&picture, &ui_kit::AppNetworkImageWidget::pictureFailed);
            QVERIFY(failed.wait(10000));
            // A failed picture must also leave its loading state, or the widget would go on
            // showing progress for a request that has ended.
            QVERIFY(!picture.hasPicture() && !picture.isLoading());
            ui_kit::NetworkImageLoader::setLimits(std::nullopt);
        }
        if (fault == Fault::huge) {
            // The server counts what it has sent, and socket buffers can take in more than the
            // client has read. 16 MiB leaves room for that above the 64 KiB cap and is still far
            // below 200 MB.
            QVERIFY2(server.bodyBytesSent() < 16 * MiB,
                     qPrintable(QString::number(server.bodyBytesSent())));
        }
    }
};

// The picture row creates a widget, which needs a full QApplication, so the variant without a GUI
// would not do.
QTEST_MAIN(TestFaultCalls)
#include "test_fault_calls.moc"
