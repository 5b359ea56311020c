// Fakes behind the pages' use cases (the use cases themselves are the real ones), and a router
// whose page stack sits in a popup layer, so popups can be counted.
#pragma once

#include "core/async/cancellation.h"
#include "core/async/stream.h"
#include "core/async/tasks.h"
#include "core/di/service_locator.h"
#include "core_ui/popup/popup_notifications_widget.h"
#include "domain/auth/auth_navigation.h"
#include "domain/auth/repository/auth_repository.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "domain/device/repository/device_repository.h"
#include "domain/device/use_cases/fetch_devices_use_case.h"
#include "domain/user/repository/user_repository.h"
#include "navigation/app_router.h"
#include "update/app_auto_update_repository.h"
#include "update/update_use_cases.h"

#include <QStringList>
#include <QTimeZone>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace velmo::test {

// Records the order of the calls it sees.
struct CallLog {
    // Fakes given the same log write into one list, so a test can check the order of calls across
    // them.
    QStringList calls;
};

class FakeUpdateRepository final : public update::AppAutoUpdateRepository {
public:
    explicit FakeUpdateRepository(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    bool isAutoUpdateSupported() const override { return supported; }
    // The call is logged before it can fail, so a failed set-up still appears as "setUp". The
    // exception is kept in the task and reaches the caller where it awaits.
    QCoro::Task<void> setUpAutoUpdate() override {
        _log->calls << QStringLiteral("setUp");
        if (failSetUp) {
            throw std::runtime_error("feed unreachable");
        }
        co_return;
    }
    QCoro::Task<void> checkUpdate() override {
        _log->calls << QStringLiteral("check");
        co_return;
    }
    bool supported = true;
    bool failSetUp = false;

private:
    std::shared_ptr<CallLog> _log;
};

class FakeAuthRepository final : public domain::AuthRepository {
public:
    explicit FakeAuthRepository(std::shared_ptr<CallLog> log = std::make_shared<CallLog>())
        : _log(std::move(log)) {}
    // Honours cancelSignIn() unless told to finish regardless (a late result slipping through).
    QCoro::Task<void> signIn() override {
        _log->calls << QStringLiteral("signIn");
        // Copied before the wait, so changing signInFailure while an attempt runs affects only
        // later attempts.
        const auto failure = signInFailure;
        // Attempts are numbered from 1, and each keeps its own number across the wait, so
        // overlapping attempts can be told apart.
        const int attempt = ++_attempts;
        // On a given clock the attempt ends when the test moves that clock; otherwise it takes
        // signInDuration of real time.
        if (clock) {
            co_await core::delay(signInDuration, *clock);
        } else {
            co_await core::delay(signInDuration);
        }
        ++finishedAttempts;
        // Checked after the wait, so a cancelled attempt still takes its full time. Cancelling
        // during attempt 1 sets the limit to 1: attempt 1 throws, attempt 2 gets through.
        // Cancellation also comes before a prepared failure.
        if (attempt <= _cancelledUpTo && honourCancel) {
            throw core::OperationCancelledException();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    // Marks every attempt started so far and none that starts later. Before the first attempt it
    // sets the limit to 0, which cancels nothing.
    void cancelSignIn() override {
        _log->calls << QStringLiteral("cancelSignIn");
        _cancelledUpTo = _attempts;
    }
    QCoro::Task<bool> isAuthorized() override {
        _log->calls << QStringLiteral("isAuthorized");
        co_return authorized;
    }
    QCoro::Task<void> logOut() override {
        _log->calls << QStringLiteral("logOut");
        co_return;
    }
    // Hands out the notice once: the exchange returns the flag and clears it, so a second call
    // gives false.
    bool takeSignInNotSavedNotice() override { return std::exchange(notSavedNotice, false); }
    [[nodiscard]] std::optional<QUrl> signInLink() const override { return link; }
    bool authorized = false;
    std::optional<QUrl> link;
    bool notSavedNotice = false;
    bool honourCancel = true;
    // Null means that signing in succeeds. It isn't cleared by use, so each later attempt fails
    // too until the test resets it.
    std::exception_ptr signInFailure;
    std::chrono::milliseconds signInDuration{10};
    // With a clock, an attempt takes signInDuration on it: tests that order attempts move it.
    std::shared_ptr<const core::Clock> clock;
    // Attempts whose wait is over, whatever they then gave.
    int finishedAttempts = 0;

private:
    std::shared_ptr<CallLog> _log;
    int _attempts = 0;
    int _cancelledUpTo = 0;
};

// Goes to no page, it only logs "home" or "signInPage". With the log shared with
// FakeAuthRepository, a test can see whether navigation came before or after a sign-in call.
class FakeNavigation final : public domain::AuthNavigation {
public:
    explicit FakeNavigation(std::shared_ptr<CallLog> log = std::make_shared<CallLog>())
        : _log(std::move(log)) {}
    QCoro::Task<void> goToAuthZone() override {
        _log->calls << QStringLiteral("home");
        co_return;
    }
    QCoro::Task<void> goToNonAuthZone() override {
        _log->calls << QStringLiteral("signInPage");
        co_return;
    }

private:
    std::shared_ptr<CallLog> _log;
};

class FakeUserRepository final : public domain::UserRepository {
public:
    // The stream starts out holding a user; user() reads the latest value without a check and
    // depends on that.
    explicit FakeUserRepository(domain::User first) : _users(first) {}
    core::Stream<domain::User> userStream() const override { return _users.stream(); }
    domain::User user() const override { return *_users.value(); }
    void push(const domain::User& user) { _users.add(user); }
    [[nodiscard]] bool hasListeners() const { return _users.hasListeners(); }

private:
    core::ReplayStream<domain::User> _users;
};

class FakeDeviceRepository final : public domain::DeviceRepository {
public:
    QCoro::Task<QList<domain::Device>> fetchDevices() override {
        ++calls;
        const auto failure = nextFailure;
        // The failure is used up by the call that takes it, so a retry right after gets the
        // devices.
        nextFailure = nullptr;
        // The list is copied before the wait: devices changed while a fetch runs show up only in
        // the next fetch.
        const auto answer = devices;
        // Keeps the fetch unfinished for a moment, so a page can be seen while it loads.
        co_await core::delay(std::chrono::milliseconds(10));
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return answer;
    }
    QList<domain::Device> devices;
    std::exception_ptr nextFailure;
    int calls = 0;
};

// A router showing plain pages inside a popup layer.
struct RouterWithPopups {
    RouterWithPopups() : router(std::make_shared<navigation::AppRouter>()) {
        for (const auto route :
             {navigation::Route::splash, navigation::Route::signIn, navigation::Route::home}) {
            // The factories are set before buildNavigator(), which already creates the splash
            // page.
            router->setPageFactory(route, [] { return new QWidget(); });
        }
        host = std::make_unique<core_ui::PopupNotificationsWidget>(router->buildNavigator());
        host->resize(900, 600);
    }
    [[nodiscard]] int popupCount() const {
        return static_cast<int>(host->stack()->items().length());
    }
    // `index` must be below popupCount(). The cast is unchecked, so the layer may hold nothing but
    // PopupNotification objects, and the reference is good only while the popup stays in the
    // stack.
    [[nodiscard]] const core_ui::PopupNotification& popup(int index) const {
        return static_cast<const core_ui::PopupNotification&>(
            *host->stack()->items()[index].notification);
    }

    // Declared before `host`, so the widgets are destroyed first while the router still exists.
    std::shared_ptr<navigation::AppRouter> router;
    std::unique_ptr<core_ui::PopupNotificationsWidget> host;
};

// Names follow from the id: device(7) is "WS-7" with serial "SN7". The last field is true only for
// id 1, so a list needs that id to contain such a device. The time is fixed and in UTC, so it is
// the same on every machine.
inline domain::Device device(qint64 id,
                             core::OperatingSystem system = core::OperatingSystem::windows) {
    const QDateTime added(QDate(2024, 2, 3), QTime(8, 5), QTimeZone::utc());
    return domain::Device{id,
                          QStringLiteral("WS-%1").arg(id),
                          QStringLiteral("SN%1").arg(id),
                          std::nullopt,
                          QStringLiteral("ThinkPad T14"),
                          system,
                          added,
                          added,
                          id == 1};
}

// Registers the real use case over a fake repository, made afresh on each lookup as in the program.
template <class UseCase, class Repository>
void registerUseCase(const std::shared_ptr<Repository>& repository) {
    // The lambda holds its own shared pointer, so the fake lives as long as the registration. Use
    // cases are new on each lookup but work on this one repository, where the test reads its
    // calls.
    core::getIt().registerFactory<UseCase>(
        [repository] { return std::make_shared<UseCase>(repository); });
}

// What the splash page looks up: the three update steps and the stored-session check.
inline void registerSplashUseCases(const std::shared_ptr<FakeUpdateRepository>& updates,
                                   const std::shared_ptr<FakeAuthRepository>& auth) {
    // Adds to whatever the locator already holds; unlike registerMyDevicesPage(), this function
    // doesn't reset it.
    registerUseCase<update::IsAutoUpdateSupportedUseCase>(updates);
    registerUseCase<update::SetupAutoUpdateUseCase>(updates);
    registerUseCase<update::CheckUpdateUseCase>(updates);
    registerUseCase<domain::IsAuthorizedUseCase>(auth);
}

// A fresh locator holding what the My devices page looks up: the real fetch use case over
// `devices`, and the router whose popups are counted.
inline void registerMyDevicesPage(const std::shared_ptr<FakeDeviceRepository>& devices,
                                  const RouterWithPopups& router) {
    auto& locator = core::getIt();
    // Has to come before the registrations, since it clears the locator, and with it whatever an
    // earlier test left there.
    locator.reset();
    registerUseCase<domain::FetchDevicesUseCase>(devices);
    // Every lookup gives this same router, so popups shown by the page land in the layer that
    // popupCount() reads. The locator shares ownership of the router but not of `host`, which the
    // caller must keep alive.
    locator.registerSingleton<navigation::AppRouter>(router.router);
}

}  // namespace velmo::test
