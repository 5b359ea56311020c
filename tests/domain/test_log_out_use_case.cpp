// Sign-out: clean-up in the background, the signed-in scope popped once after 100 ms, then the
// sign-in page; overlapping sign-outs merge into one.
#include "core/async/next_emission.h"
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "support/manual_clock.h"
#include "support/recording_navigation.h"
#include "support/test_support.h"

#include <QTest>
#include <QTimer>

using namespace velmo;
using namespace velmo::domain;
using namespace std::chrono_literals;

namespace {

// Runs LogOutUseCase with recording doubles and a hand-moved clock. init() pushes the preAuth
// scope, which registers Marker, and then the auth scope, which registers the use case, so what
// the locator still knows shows which scopes are left. Two gates act independently: the pop waits
// for the clock, and the repository's clean-up waits for answerTheBackend(). Holding one while
// opening the other proves that the sign-in page does not depend on the backend.
struct Marker {};

class RecordingAuthRepository final : public AuthRepository {
public:
    QCoro::Task<void> signIn() override { co_return; }
    QCoro::Task<bool> isAuthorized() override { co_return true; }
    QCoro::Task<void> logOut() override {
        // Counts the start, while cleanedUp counts the end, so 1 and 0 together mean a clean-up
        // still in progress.
        ++logOuts;
        // A slow backend, done when the test says: the page must not wait for it.
        co_await core::NextEmission(&backendAnswers, &QTimer::timeout);
        ++cleanedUp;
    }
    void cancelSignIn() override {}
    bool takeSignInNotSavedNotice() override { return false; }
    int logOuts = 0;
    int cleanedUp = 0;
    QTimer backendAnswers;
};

}  // namespace

class TestLogOutUseCase : public QObject {
    Q_OBJECT

    core::ServiceLocator _locator;
    std::shared_ptr<core::AppScopes> _scopes;
    std::shared_ptr<RecordingAuthRepository> _repository;
    std::shared_ptr<test::RecordingNavigation> _navigation;
    std::shared_ptr<test::ManualClock> _clock;

    // With a delay of 0 the timer fires on the next pass of the event loop, so the caller must let
    // the loop run afterwards, as QTRY_COMPARE does.
    void answerTheBackend() {
        _repository->backendAnswers.setSingleShot(true);
        _repository->backendAnswers.start(0);
    }

private Q_SLOTS:
    void init() {
        _locator.reset();
        _repository = std::make_shared<RecordingAuthRepository>();
        _navigation = std::make_shared<test::RecordingNavigation>();
        _clock = std::make_shared<test::ManualClock>();
        _scopes = std::make_shared<core::AppScopes>(
            std::vector<core::AppScope>{
                {core::AppScopeType::preAuth,
                 [this] { _locator.registerSingleton<Marker>(std::make_shared<Marker>()); },
                 {}},
                {core::AppScopeType::auth,
                 [this] {
                     // Reads _scopes when the auth scope is pushed, not when the list is built. At
                     // that earlier moment the member does not yet hold the new object.
                     _locator.registerSingleton<LogOutUseCase>(std::make_shared<LogOutUseCase>(
                         _repository, _navigation, _scopes, _clock));
                 },
                 {}}},
            _locator);
        // The order matters: auth must lie on top, so that one pop removes the use case and leaves
        // Marker.
        _scopes->pushPreAuth();
        _scopes->pushAuth();
    }

    void popsAfterTheDelayWithoutWaitingForTheCleanUp() {
        auto useCase = _locator.get<LogOutUseCase>();
        // A QCoro task starts at once and runs to its first suspension before execute() returns,
        // so the sign-out is already under way when the clock moves.
        auto signingOut = useCase->execute(domain::noParams);
        // Nothing is popped before the delay has passed.
        _clock->advance(LogOutUseCase::popDelay - 1ms);
        // At 99 of the 100 ms, a few passes of the event loop give a premature pop the chance to
        // show itself. The last millisecond then releases it.
        test::spinEventLoop(3);
        QVERIFY(_scopes->topScopeType() == core::AppScopeType::auth);
        _clock->advance(1ms);
        VELMO_AWAIT_SUCCESS(std::move(signingOut));
        QCOMPARE(_repository->logOuts, 1);
        QCOMPARE(_repository->cleanedUp, 0);  // still running in the background
        QVERIFY(!_locator.isRegistered<LogOutUseCase>());
        QVERIFY(_locator.isRegistered<Marker>());
        QTRY_COMPARE(_navigation->signInPages, 1);
        answerTheBackend();
        QTRY_COMPARE(_repository->cleanedUp, 1);
    }

    void overlappingSignOutsPopOnceAndNeverThePreAuthorisationScope() {
        auto useCase = _locator.get<LogOutUseCase>();
        auto first = std::make_shared<test::Outcome<void>>();
        // The values are parameters, not captures: a coroutine copies its parameters into its own
        // frame, whereas captures would die with the temporary lambda at the end of the statement.
        [](auto useCase, auto outcome) -> QCoro::Task<void> {
            co_await useCase->execute(domain::noParams);
            outcome->finished = true;
        }(useCase, first);
        // Three calls refused at once, then the employee's own sign-out.
        for (int i = 0; i < 3; ++i) {
            // These calls finish although the clock has not moved, so an overlapping sign-out
            // returns without waiting for the delay.
            VELMO_AWAIT_SUCCESS(useCase->execute(domain::noParams));
        }
        useCase.reset();  // the scope's reference is the only one left
        _clock->advance(LogOutUseCase::popDelay);
        QTRY_VERIFY(first->finished);
        // There were three scopes before. A second pop would have taken the pre-authorisation
        // scope, and Marker with it.
        QCOMPARE(_locator.scopeCount(), 2);  // base and pre-authorisation remain
        QVERIFY(_locator.isRegistered<Marker>());
        QTRY_COMPARE(_navigation->signInPages, 1);
        QCOMPARE(_repository->logOuts, 1);
        answerTheBackend();
        QTRY_COMPARE(_repository->cleanedUp, 1);
        // Checked again because the clean-up ends after the pop, and its end must not pop another
        // scope.
        QCOMPARE(_locator.scopeCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLogOutUseCase)
#include "test_log_out_use_case.moc"
