// The sign-in page's states: the browser note while signing in, back to idle in every case,
// failures as one popup, and the try-again link that does not cancel the running sign-in.
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "core/exception/app_exception.h"
#include "page_fakes.h"
#include "pages/auth/bloc/sign_in_bloc.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestSignInBloc : public QObject {
    Q_OBJECT

    std::shared_ptr<test::CallLog> _log;
    std::shared_ptr<test::FakeAuthRepository> _auth;
    std::unique_ptr<test::RouterWithPopups> _router;
    std::shared_ptr<core::AppScopes> _scopes;
    QList<bool> _states;
    core::Subscription _subscription;

    std::shared_ptr<pages::SignInBloc> makeBloc() {
        auto bloc = pages::SignInBloc::create();
        _states.clear();
        _subscription = bloc->stream().listen(
            [this](const pages::SignInState& state) { _states << state.isCompletingInBrowser; });
        return bloc;
    }

private Q_SLOTS:
    void init() {
        auto& locator = core::getIt();
        locator.reset();
        _log = std::make_shared<test::CallLog>();
        _auth = std::make_shared<test::FakeAuthRepository>(_log);
        _router = std::make_unique<test::RouterWithPopups>();
        auto log = _log;
        _scopes = std::make_shared<core::AppScopes>(std::vector<core::AppScope>{
            {core::AppScopeType::preAuth, [] {}, {}},
            {core::AppScopeType::auth, [log] { log->calls << u"authScope"_s; }, {}}});
        _scopes->initDI();
        _scopes->pushPreAuth();
        test::registerUseCase<domain::SignInUseCase>(_auth);
        locator.registerSingleton<navigation::AppRouter>(_router->router);
    }

    void cleanup() {
        _subscription.cancel();
        core::getIt().reset();
        _router.reset();
    }

    void successShowsTheNoteThenIdleAndPushesTheSignedInScope() {
        auto bloc = makeBloc();
        bloc->signInAction();
        // The note shows before the browser is even asked.
        QCOMPARE(_states, (QList<bool>{false, true}));
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
        QCOMPARE(_log->calls, (QStringList{u"signIn"_s, u"authScope"_s}));
        QCOMPARE(_router->popupCount(), 0);
    }

    void failureShowsOnePopupAndReturnsToIdle_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled in the browser")
            << std::make_exception_ptr(core::GoogleUserEmptyException())
            << u"errors.googleUserIsEmpty"_s;
        QTest::newRow("not an application exception")
            << std::make_exception_ptr(std::runtime_error("socket closed")) << u"socket closed"_s;
    }

    void failureShowsOnePopupAndReturnsToIdle() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, message);
        _auth->signInFailure = failure;
        auto bloc = makeBloc();
        bloc->signInAction();
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
        QCOMPARE(_router->popupCount(), 1);
        QCOMPARE(_router->popup(0).title(), u"popupNotification.title.error"_s);
        QCOMPARE(_router->popup(0).message(), message);
        QCOMPARE(_log->calls, QStringList{u"signIn"_s});
    }

    void goingBackLeavesTheRunningSignInToFinish() {
        _auth->signInDuration = 150ms;
        auto bloc = makeBloc();
        bloc->signInAction();
        bloc->goBackToTryAgain();
        QCOMPARE(_states, (QList<bool>{false, true, false}));
        QCOMPARE(_log->calls, QStringList{u"signIn"_s});
        // The abandoned sign-in still completes and leads home.
        QTRY_COMPARE(_log->calls, (QStringList{u"signIn"_s, u"authScope"_s}));
    }

    void popupFailureStillResetsTheState() {
        _auth->signInFailure = std::make_exception_ptr(core::NoInternetException());
        auto bloc = makeBloc();
        _router->host.reset();  // no popup layer: showing the popup fails
        bloc->signInAction();
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
    }
};

QTEST_MAIN(TestSignInBloc)
#include "test_sign_in_bloc.moc"
