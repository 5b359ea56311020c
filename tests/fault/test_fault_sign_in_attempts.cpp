// Sign-in attempts that overlap: the first attempt's result arrives after the second's. Exactly
// one signed-in scope is pushed, with one streaming provider and one connection; after sign-out
// the RPC client has no status listener left and nothing reconnects.
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "core/managers/internet_connection_manager.h"
#include "data/server_pod/server_pod_client_provider.h"
#include "data/web_sockets/server_pod_web_socket_provider.h"
#include "pages/auth/bloc/sign_in_bloc.h"
#include "pages/page_fakes.h"
#include "support/fake_connectivity_monitor.h"
#include "support/recording_navigation.h"
#include "support/test_support.h"
#include "web_sockets/provider_fixture.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestFaultSignInAttempts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { core::getIt().reset(); }

    void overlappingAttemptsPushOneScopeAndSignOutLeavesNothing() {
        auto& locator = core::getIt();
        locator.reset();
        test::StreamingServer server;
        std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
        auto monitor =
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi);
        auto internet = std::make_shared<core::InternetConnectionManager>(monitor);
        QTRY_VERIFY(internet->hasInternet());
        auto clientProvider = std::make_shared<data::ServerPodClientProvider>(
            server.baseUrl(),
            std::make_shared<data::ServerPodKeyManager>(std::make_shared<test::NoSession>()));
        auto vpn = std::make_shared<test::VpnGate>();
        vpn->release(false);

        // The first attempt slips past every check: only the page and the scopes can stop it.
        auto log = std::make_shared<test::CallLog>();
        auto auth = std::make_shared<test::FakeAuthRepository>(log);
        auth->honourCancel = false;
        auto navigation = std::make_shared<test::RecordingNavigation>();
        int providers = 0;
        std::shared_ptr<core::AppScopes> scopes;
        scopes = std::make_shared<core::AppScopes>(std::vector<core::AppScope>{
            {core::AppScopeType::preAuth, [] {}, {}},
            {core::AppScopeType::auth,
             [&] {
                 ++providers;
                 locator.registerSingleton<data::ServerPodWebSocketProvider>(
                     std::make_shared<data::ServerPodWebSocketProvider>(
                         internet, clientProvider, [vpn] { return test::gatedVpnCheck(vpn); },
                         clock),
                     [](data::ServerPodWebSocketProvider& provider) { provider.dispose(); });
                 locator.registerSingleton<domain::LogOutUseCase>(
                     std::make_shared<domain::LogOutUseCase>(auth, navigation, scopes));
             },
             [&] { log->calls << u"home"_s; }}});
        scopes->initDI();
        scopes->pushPreAuth();
        test::RouterWithPopups router;
        locator.registerSingleton<navigation::AppRouter>(router.router);
        test::registerUseCase<domain::SignInUseCase>(auth);
        test::registerUseCase<domain::CancelSignInUseCase>(auth);
        test::registerUseCase<domain::TakeSignInNotSavedNoticeUseCase>(auth);

        auto bloc = pages::SignInBloc::create();
        // The first attempt ends after the second: the clock says when.
        const auto attempts = std::make_shared<test::ManualClock>();
        auth->clock = attempts;
        auth->signInDuration = 300ms;
        bloc->signInAction();
        QTRY_COMPARE(log->calls.size(), 1);
        auth->signInDuration = 20ms;
        bloc->signInAction();
        attempts->advance(20ms);
        QTRY_COMPARE(log->calls.count(u"home"_s), 1);
        QVERIFY(!scopes->pushAuth());  // a second push (a late start-up decision, say) is refused
        QCOMPARE(log->calls.count(u"signIn"_s), 2);
        attempts->advance(280ms);
        // Both attempts over, and what the first one's end set going has run.
        QTRY_COMPARE(auth->finishedAttempts, 2);
        test::spinEventLoop(5);
        QCOMPARE(log->calls.count(u"home"_s), 1);
        QCOMPARE(providers, 1);
        QCOMPARE(locator.scopeCount(), 3);

        // The General page subscribes: one handler, one connection.
        auto provider = locator.get<data::ServerPodWebSocketProvider>();
        auto statuses = provider->onDeviceConnectionStatusChanged().listen([](const auto&) {});
        QTRY_COMPARE(server.open(), 1);
        rpc::RpcClient& client = clientProvider->client();
        QCOMPARE(client.statusListenerCount(), std::size_t(1));

        // Sign-out: the scope goes, and with it the handler and the connection for good.
        statuses.cancel();
        provider.reset();
        VELMO_AWAIT_SUCCESS(locator.get<domain::LogOutUseCase>()->execute(domain::noParams));
        QCOMPARE(locator.scopeCount(), 2);
        QCOMPARE(navigation->signInPages, 1);
        QCOMPARE(client.statusListenerCount(), std::size_t(0));
        QTRY_COMPARE(server.open(), 0);
        // No retry is left to open a new one: the client's state stays where sign-out left it.
        const auto statusAfterSignOut = client.streamStatus();
        clock->advance(30s);
        test::spinEventLoop(5);
        QCOMPARE(client.streamStatus(), statusAfterSignOut);
        QCOMPARE(server.accepted(), 1);
        bloc->close();
        vpn->release(false);  // lets checks still waiting finish
        QVERIFY(test::finishDetachedTasks());
    }
};

QTEST_MAIN(TestFaultSignInAttempts)
#include "test_fault_sign_in_attempts.moc"
