// Sign-out: clean-up in the background, the signed-in scope popped once after 100 ms, then the
// sign-in page; overlapping sign-outs merge into one.
#include "core/async/tasks.h"
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "support/recording_navigation.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using namespace velmo::domain;
using namespace std::chrono_literals;

namespace {

struct Marker {};

class RecordingAuthRepository final : public AuthRepository {
public:
    QCoro::Task<void> signIn() override { co_return; }
    QCoro::Task<bool> isAuthorized() override { co_return true; }
    QCoro::Task<void> logOut() override {
        ++logOuts;
        co_await core::delay(300ms);  // a slow backend: the page must not wait for it
        ++cleanedUp;
    }
    void cancelSignIn() override {}
    bool takeSignInNotSavedNotice() override { return false; }
    int logOuts = 0;
    int cleanedUp = 0;
};

}  // namespace

class TestLogOutUseCase : public QObject {
    Q_OBJECT

    core::ServiceLocator _locator;
    std::shared_ptr<core::AppScopes> _scopes;
    std::shared_ptr<RecordingAuthRepository> _repository;
    std::shared_ptr<test::RecordingNavigation> _navigation;

private Q_SLOTS:
    void init() {
        _locator.reset();
        _repository = std::make_shared<RecordingAuthRepository>();
        _navigation = std::make_shared<test::RecordingNavigation>();
        _scopes = std::make_shared<core::AppScopes>(
            std::vector<core::AppScope>{
                {core::AppScopeType::preAuth,
                 [this] { _locator.registerSingleton<Marker>(std::make_shared<Marker>()); },
                 {}},
                {core::AppScopeType::auth,
                 [this] {
                     _locator.registerSingleton<LogOutUseCase>(
                         std::make_shared<LogOutUseCase>(_repository, _navigation, _scopes));
                 },
                 {}}},
            _locator);
        _scopes->pushPreAuth();
        _scopes->pushAuth();
    }

    void popsAfterTheDelayWithoutWaitingForTheCleanUp() {
        auto useCase = _locator.get<LogOutUseCase>();
        auto signingOut = useCase->execute(domain::noParams);
        // Nothing is popped at once: the delay comes first.
        QVERIFY(_scopes->topScopeType() == core::AppScopeType::auth);
        const auto outcome = test::await(std::move(signingOut));
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(_repository->logOuts, 1);
        QCOMPARE(_repository->cleanedUp, 0);  // still running in the background
        QVERIFY(!_locator.isRegistered<LogOutUseCase>());
        QVERIFY(_locator.isRegistered<Marker>());
        QTRY_COMPARE(_navigation->signInPages, 1);
        QTRY_COMPARE(_repository->cleanedUp, 1);
    }

    void overlappingSignOutsPopOnceAndNeverThePreAuthorisationScope() {
        auto useCase = _locator.get<LogOutUseCase>();
        auto first = std::make_shared<test::Outcome<void>>();
        [](auto useCase, auto outcome) -> QCoro::Task<void> {
            co_await useCase->execute(domain::noParams);
            outcome->finished = true;
        }(useCase, first);
        // Three calls refused at once, then the employee's own sign-out.
        for (int i = 0; i < 3; ++i) {
            VELMO_AWAIT_SUCCESS(useCase->execute(domain::noParams));
        }
        useCase.reset();  // the scope's reference is the only one left
        QTRY_VERIFY(first->finished);
        QCOMPARE(_locator.scopeCount(), 2);  // base and pre-authorisation remain
        QVERIFY(_locator.isRegistered<Marker>());
        QTRY_COMPARE(_navigation->signInPages, 1);
        QCOMPARE(_repository->logOuts, 1);
        QTRY_COMPARE(_repository->cleanedUp, 1);
        QCOMPARE(_locator.scopeCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLogOutUseCase)
#include "test_log_out_use_case.moc"
