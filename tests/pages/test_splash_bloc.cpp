// The splash decision: updates first (never blocking), then home through the signed-in scope or
// the sign-in page.
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "page_fakes.h"
#include "pages/splash/bloc/splash_bloc.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

// Both fakes and the auth scope write to the one _log, so a single list comparison checks the
// order of steps across updates, session and scope.
class TestSplashBloc : public QObject {
    Q_OBJECT

    std::shared_ptr<test::CallLog> _log;
    std::shared_ptr<test::FakeUpdateRepository> _updates;
    std::shared_ptr<test::FakeAuthRepository> _auth;
    std::unique_ptr<test::RouterWithPopups> _router;
    // Kept as a member because decides() asks it which scope ended up on top.
    std::shared_ptr<core::AppScopes> _scopes;

    // The pages' services as the locator holds them.
    void registerServices() {
        // Starts from an empty locator, since it is global and would otherwise still hold the
        // previous row's fakes. preAuth is pushed here, so a row without a session must end with
        // that scope still on top.
        auto& locator = core::getIt();
        locator.reset();
        _log = std::make_shared<test::CallLog>();
        _updates = std::make_shared<test::FakeUpdateRepository>(_log);
        _auth = std::make_shared<test::FakeAuthRepository>(_log);
        _router = std::make_unique<test::RouterWithPopups>();
        auto log = _log;
        _scopes = std::make_shared<core::AppScopes>(std::vector<core::AppScope>{
            {core::AppScopeType::preAuth, [] {}, {}},
            {core::AppScopeType::auth, [log] { log->calls << u"authScope"_s; }, {}}});
        _scopes->initDI();
        _scopes->pushPreAuth();
        test::registerSplashUseCases(_updates, _auth);
        locator.registerSingleton<navigation::AppRouter>(_router->router);
    }

private Q_SLOTS:
    void init() { registerServices(); }
    // The locator shares the router held by _router, so it is emptied first.
    void cleanup() {
        core::getIt().reset();
        _router.reset();
    }

    void decides_data() {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("setUpFails");
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<QStringList>("calls");
        // Still splash for an authorized row: the bloc pushes the auth scope but does not navigate
        // by itself.
        QTest::addColumn<navigation::Route>("route");
        QTest::newRow("valid session goes home")
            << true << false << true
            << QStringList{u"setUp"_s, u"check"_s, u"isAuthorized"_s, u"authScope"_s}
            << navigation::Route::splash;
        QTest::newRow("no session: sign-in page")
            << true << false << false << QStringList{u"setUp"_s, u"check"_s, u"isAuthorized"_s}
            << navigation::Route::signIn;
        QTest::newRow("updates unsupported: no feed steps")
            << false << false << false << QStringList{u"isAuthorized"_s}
            << navigation::Route::signIn;
        // A failing setUp leaves out check, but the session is still asked for and the decision is
        // the same as with a working feed.
        QTest::newRow("broken feed still decides")
            << true << true << true << QStringList{u"setUp"_s, u"isAuthorized"_s, u"authScope"_s}
            << navigation::Route::splash;
    }

    void decides() {
        QFETCH(bool, supported);
        QFETCH(bool, setUpFails);
        QFETCH(bool, authorized);
        QFETCH(QStringList, calls);
        QFETCH(navigation::Route, route);
        _updates->supported = supported;
        _updates->failSetUp = setUpFails;
        _auth->authorized = authorized;

        // Creating the bloc is enough to start the sequence, so the fakes must be configured
        // before this line.
        auto bloc = pages::SplashBloc::create();
        QTRY_COMPARE(_log->calls, calls);
        QVERIFY(test::finishDetachedTasks());  // the start sequence has ended
        // The waiting comparison passes as soon as the list matches; repeating it after the
        // sequence has ended catches a surplus call that came later.
        QCOMPARE(_log->calls, calls);
        // The home page follows from the scope's readiness, never from the splash itself.
        QVERIFY(_router->router->currentRoute() == route);
        QVERIFY(_scopes->topScopeType() ==
                (authorized ? core::AppScopeType::auth : core::AppScopeType::preAuth));
        bloc->close();
    }
};

QTEST_MAIN(TestSplashBloc)
#include "test_splash_bloc.moc"
