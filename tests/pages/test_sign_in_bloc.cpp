// The sign-in page's states: the browser note while signing in, back to idle in every case,
// failures as one popup; "try again", a new attempt and leaving the page call the running
// sign-in off, and a called-off attempt's late result changes nothing.
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "core/exception/app_exception.h"
#include "core/localization/app_localization.h"
#include "page_fakes.h"
#include "pages/auth/bloc/sign_in_bloc.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The tests read two records: _states, what the bloc's stream delivered, and _log, the calls made
// to the fakes and the auth scope in the order they came. QtTest runs init() and cleanup() around
// each test function and each data row, so a row never sees the calls, states or popups of the one
// before.
class TestSignInBloc : public QObject {
    Q_OBJECT

    std::shared_ptr<test::CallLog> _log;
    std::shared_ptr<test::FakeAuthRepository> _auth;
    // Holds the popup layer as well as the router that the locator hands out, so cleanup() lets go
    // of it only after the locator has been reset.
    std::unique_ptr<test::RouterWithPopups> _router;
    std::shared_ptr<core::AppScopes> _scopes;
    // isCompletingInBrowser of each state received since makeBloc(); the leading false is the idle
    // state the bloc starts in.
    QList<bool> _states;
    core::Subscription _subscription;

    // Set _auth's fields before the action they should affect; the bloc finds its use cases
    // through the locator, so init() must have run.
    std::shared_ptr<pages::SignInBloc> makeBloc() {
        auto bloc = pages::SignInBloc::create();
        // Cleared before listening, or the leading false would be lost from the new record.
        _states.clear();
        // The callback writes to a member through this, so the subscription is kept in a member
        // too and cancelled in cleanup().
        _subscription = bloc->stream().listen(
            [this](const pages::SignInState& state) { _states << state.isCompletingInBrowser; });
        return bloc;
    }

private Q_SLOTS:
    // The locator is global, so it is emptied before anything new is registered. The scopes start
    // with preAuth on top; a successful sign-in pushes auth, whose set-up only writes "authScope"
    // to the log, so that entry stands for "the user was let in".
    void init() {
        auto& locator = core::getIt();
        locator.reset();
        _log = std::make_shared<test::CallLog>();
        _auth = std::make_shared<test::FakeAuthRepository>(_log);
        _router = std::make_unique<test::RouterWithPopups>();
        // A copy of the shared pointer for the scope's lambda, which then keeps the log alive by
        // itself instead of reaching through this.
        auto log = _log;
        _scopes = std::make_shared<core::AppScopes>(std::vector<core::AppScope>{
            {core::AppScopeType::preAuth, [] {}, {}},
            {core::AppScopeType::auth, [log] { log->calls << u"authScope"_s; }, {}}});
        _scopes->initDI();
        _scopes->pushPreAuth();
        // All four use cases work on the same fake, so one field set on _auth is seen by each of
        // them.
        test::registerUseCase<domain::SignInUseCase>(_auth);
        test::registerUseCase<domain::TakeSignInNotSavedNoticeUseCase>(_auth);
        test::registerUseCase<domain::CancelSignInUseCase>(_auth);
        test::registerUseCase<domain::GetSignInLinkUseCase>(_auth);
        locator.registerSingleton<navigation::AppRouter>(_router->router);
    }

    // The subscription goes first, so that nothing torn down afterwards can still add to _states.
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
        // The true was there as soon as signInAction() returned; the closing false needs the event
        // loop, hence the waiting comparison.
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
        // This comparison does not wait: once the idle state is seen, the scope must already have
        // been pushed, and after signIn, not before it.
        QCOMPARE(_log->calls, (QStringList{u"signIn"_s, u"authScope"_s}));
        QCOMPARE(_router->popupCount(), 0);
    }

    // For a browser that did not come up: the running attempt's address goes to the clipboard,
    // confirmed by a popup; outside an attempt there is nothing to copy.
    void copiesTheSignInLinkOfTheRunningAttempt() {
        QGuiApplication::clipboard()->setText(u"before"_s);
        // The %20 matters: QUrl's default text form would show it as a space, so the comparison
        // below tells an encoded link from a merely readable one.
        _auth->link = QUrl(u"https://accounts.example/o/oauth2/v2/auth?state=abc&x=%20y"_s);
        // Long enough for the attempt to be still running while the link is copied and the
        // clipboard is read.
        _auth->signInDuration = std::chrono::milliseconds(300);
        auto bloc = makeBloc();
        bloc->copySignInLink();  // not signing in yet
        // A copy that rightly does not happen gives no signal to wait for, so the event loop is
        // turned a little to let a wrong one show itself.
        test::spinEventLoop(2);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);

        bloc->signInAction();
        QTRY_COMPARE(_states.last(), true);
        bloc->copySignInLink();
        QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                     _auth->link->toString(QUrl::FullyEncoded));
        QCOMPARE(_router->popupCount(), 1);
        QCOMPARE(_router->popup(0).title(), u"signInScreen.linkCopied.title"_s);
        bloc->goBackToTryAgain();
        QVERIFY(test::finishDetachedTasks());  // the called-off attempt ends before the test does
    }

    // The sign-in itself succeeds here: the scope is pushed as usual, and the notice is the only
    // popup.
    void aSignInThisComputerCannotKeepIsToldOnce() {
        _auth->notSavedNotice = true;
        auto bloc = makeBloc();
        bloc->signInAction();
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
        QCOMPARE(_log->calls, (QStringList{u"signIn"_s, u"authScope"_s}));
        QCOMPARE(_router->popupCount(), 1);
        QCOMPARE(_router->popup(0).message(), u"signInScreen.signInNotSaved"_s);
        // The popup carries the bare key, so the comparison above would also pass for a key
        // without a text. Loading the table and asking for the key closes that gap.
        core::AppLocalization::initialize();
        QVERIFY(core::AppLocalization::contains(u"signInScreen.signInNotSaved"_s));
    }

    // Application exceptions are expected as message keys, with details only where the exception
    // carries some. Any other std::exception has no key, so its what() text is the message itself.
    void failureShowsOnePopupAndReturnsToIdle_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("details");
        QTest::newRow("cancelled in the browser")
            << std::make_exception_ptr(core::GoogleUserEmptyException())
            << u"errors.googleUserIsEmpty"_s << std::optional<QString>();
        QTest::newRow("an application exception keeps its details")
            << std::make_exception_ptr(core::AppPlatformException(u"no keyring"_s))
            << u"errors.platformException"_s << std::optional<QString>(u"no keyring"_s);
        QTest::newRow("not an application exception")
            << std::make_exception_ptr(std::runtime_error("socket closed")) << u"socket closed"_s
            << std::optional<QString>();
    }

    // The log must hold signIn alone: a failed attempt never reaches the auth scope.
    void failureShowsOnePopupAndReturnsToIdle() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, details);
        _auth->signInFailure = failure;
        auto bloc = makeBloc();
        bloc->signInAction();
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
        QCOMPARE(_router->popupCount(), 1);
        QCOMPARE(_router->popup(0).title(), u"popupNotification.title.error"_s);
        QCOMPARE(_router->popup(0).message(), message);
        // Compared as optionals, so missing details and an empty text count as different results.
        QCOMPARE(_router->popup(0).details(), details);
        QCOMPARE(_log->calls, QStringList{u"signIn"_s});
    }

    // Trying again and leaving the page both call the running attempt off: it ends, or its late
    // success is ignored; either way nothing follows from it.
    void callingOffTheRunningSignIn_data() {
        QTest::addColumn<bool>("leavePage");  // else "Try again"
        // When false, the fake runs on to its success despite the cancel, so the bloc itself has
        // to drop the result.
        QTest::addColumn<bool>("honourCancel");
        QTest::addColumn<QList<bool>>("states");
        QTest::newRow("try again: it ends") << false << true << QList<bool>{false, true, false};
        QTest::newRow("try again: its late success is ignored")
            << false << false << QList<bool>{false, true, false};
        // No closing false is expected here: a closed bloc sends no further state, not even the
        // return to idle.
        QTest::newRow("leave the page: it ends") << true << true << QList<bool>{false, true};
        QTest::newRow("leave the page: its late success is ignored")
            << true << false << QList<bool>{false, true};
    }

    void callingOffTheRunningSignIn() {
        QFETCH(bool, leavePage);
        QFETCH(bool, honourCancel);
        QFETCH(QList<bool>, states);
        _auth->honourCancel = honourCancel;
        _auth->signInDuration = 100ms;
        auto bloc = makeBloc();
        bloc->signInAction();
        // No event loop runs between signInAction() and this call, and the checks below do not
        // wait either. The state change and the cancelSignIn call must therefore both have
        // happened by the time close() or goBackToTryAgain() returns.
        if (leavePage) {
            bloc->close();
        } else {
            bloc->goBackToTryAgain();
        }
        QCOMPARE(_states, states);
        QCOMPARE(_log->calls, (QStringList{u"signIn"_s, u"cancelSignIn"_s}));
        QVERIFY(test::finishDetachedTasks());  // the called-off attempt has ended
        // The same checks again, now that the attempt is over: a late success would show up as an
        // authScope entry or an extra state.
        QCOMPARE(_log->calls, (QStringList{u"signIn"_s, u"cancelSignIn"_s}));
        QCOMPARE(_states, states);
        QCOMPARE(_router->popupCount(), 0);
    }

    // On the manual clock the first attempt takes 200 ms and the second 20 ms. Advancing by 20
    // finishes the second, and 180 more makes 200 and finishes the first.
    void aNewAttemptReplacesTheRunningOne() {
        // The first attempt's result arrives after the second's: only the second counts.
        const auto clock = std::make_shared<test::ManualClock>();
        _auth->clock = clock;
        _auth->honourCancel = false;
        _auth->signInDuration = 200ms;
        auto bloc = makeBloc();
        bloc->signInAction();
        // The first attempt must have started with its 200 ms before the duration is changed for
        // the second.
        QTRY_COMPARE(_log->calls.size(), 1);
        _auth->signInDuration = 20ms;
        bloc->signInAction();
        clock->advance(20ms);
        QTRY_COMPARE(_log->calls, (QStringList{u"signIn"_s, u"signIn"_s, u"authScope"_s}));
        clock->advance(180ms);
        QVERIFY(test::finishDetachedTasks());  // the first attempt has ended
        // Shows that the first attempt really ran to its end, so the unchanged log below means its
        // result was dropped and not that it never came.
        QCOMPARE(_auth->finishedAttempts, 2);
        QCOMPARE(_log->calls, (QStringList{u"signIn"_s, u"signIn"_s, u"authScope"_s}));
        // One true for each attempt but a single false: neither replacing the first attempt nor
        // its late end may take the page back to idle.
        QCOMPARE(_states, (QList<bool>{false, true, true, false}));
    }

    // Unlike a sign-in the user cancelled in the browser, OperationCancelledException is not
    // reported: the state goes back to idle without a popup.
    void anAttemptNobodyFinishesReturnsToTheFirstState() {
        _auth->signInFailure = std::make_exception_ptr(core::OperationCancelledException());
        auto bloc = makeBloc();
        bloc->signInAction();
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
        QCOMPARE(_router->popupCount(), 0);
    }

    // Returning to idle must not depend on the error having been shown, or the page would be stuck
    // on the browser note.
    void popupFailureStillResetsTheState() {
        _auth->signInFailure = std::make_exception_ptr(core::NoInternetException());
        auto bloc = makeBloc();
        _router->host.reset();  // no popup layer: showing the popup fails
        bloc->signInAction();
        QTRY_COMPARE(_states, (QList<bool>{false, true, false}));
    }
};

// Creates the application object that the clipboard and the event loop need. The .moc include
// belongs with it, since a Q_OBJECT class declared in a .cpp file has its meta-object code
// compiled in there.
QTEST_MAIN(TestSignInBloc)
#include "test_sign_in_bloc.moc"
