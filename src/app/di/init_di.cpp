#include "app/di/init_di.h"

#include "app/notifications/tray_desktop_notifications.h"
#include "core/async/tasks.h"
#include "core/di/core_di.h"
#include "core/di/scope/app_scopes.h"
#include "data/di/data_di.h"
#include "navigation/app_router.h"
#include "navigation/navigation_di.h"
#include "update/app_update_di.h"

namespace velmo::app {

void pushPreAuthScope(const DesktopNotificationsFactory& notifications) {
    core::CoreDI::setup(update::AppUpdateDI::setup);
    navigation::NavigationDI::setup();
    DesktopNotificationsFactory factory = notifications;
    if (!factory) {
        factory = [] { return std::make_shared<TrayDesktopNotifications>(); };
    }
    core::getIt().registerFactory<data::DesktopNotifications>(factory);
    data::DataDI::setupPreAuth();
}

void pushAuthScope() {
    data::DataDI::setupPostAuth();
}

namespace {

// A signed-in scope that cannot start (say, the stored user is unreadable) is taken down again
// and the employee signs in anew, rather than waiting on the splash page for ever.
QCoro::Task<void> abandonAuthScope() {
    auto scopes = core::getIt().get<core::AppScopes>();
    auto pop = scopes->popScope(core::AppScopeType::auth);
    co_await std::move(pop);
    auto signIn = core::getIt().get<navigation::AppRouter>()->goToNonAuthZone();
    co_await std::move(signIn);
}

}  // namespace

void initDI(DesktopNotificationsFactory notifications) {
    std::vector<core::AppScope> scopes{
        {core::AppScopeType::preAuth,
         [notifications = std::move(notifications)] { pushPreAuthScope(notifications); },
         {}},
        {core::AppScopeType::auth, pushAuthScope,
         [] {
             auto router = core::getIt().get<navigation::AppRouter>();
             core::runDetached(router->goToAuthZone(), "goToAuthZone");
         },
         [] { core::runDetached(abandonAuthScope(), "leaving a signed-in scope that failed"); }},
    };
    auto appScopes = std::make_shared<core::AppScopes>(std::move(scopes));
    appScopes->initDI();
    appScopes->pushPreAuth();
}

}  // namespace velmo::app
