#include "pages/splash/bloc/splash_bloc.h"

#include "core/async/tasks.h"
#include "core/di/service_locator.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"
#include "navigation/app_router.h"

#include <QDebug>

namespace velmo::pages {

SplashBloc::SplashBloc(Dependencies dependencies)
    : Bloc(SplashState{}), _deps(std::move(dependencies)) {
    on<SplashInit>([this](const SplashInit&) { return onInit(); });
}

std::shared_ptr<SplashBloc> SplashBloc::create() {
    auto& locator = core::getIt();
    return create(Dependencies{
        locator.get<update::IsAutoUpdateSupportedUseCase>(),
        locator.get<update::SetupAutoUpdateUseCase>(), locator.get<update::CheckUpdateUseCase>(),
        locator.get<domain::IsAuthorizedUseCase>(), locator.get<core::AppScopes>(),
        locator.get<navigation::AppRouter>()});
}

std::shared_ptr<SplashBloc> SplashBloc::create(Dependencies dependencies) {
    auto bloc = std::make_shared<SplashBloc>(std::move(dependencies));
    bloc->add(SplashInit{});
    return bloc;
}

QCoro::Task<void> SplashBloc::onInit() {
    // One turn first, so the page is installed before the decision can replace it.
    auto turn = core::delay(std::chrono::milliseconds(0));
    co_await std::move(turn);
    if (_deps.isAutoUpdateSupported->execute(domain::noParams)) {
        // An unreachable or broken feed must never keep the employee from the next page.
        try {
            auto setup = _deps.setupAutoUpdate->execute(domain::noParams);
            co_await std::move(setup);
            auto check = _deps.checkUpdate->execute(domain::noParams);
            co_await std::move(check);
        } catch (const std::exception& error) {
            qCWarning(lcUpdate).noquote()
                << "Update check failed:"
                << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
        }
    }
    auto isAuthorized = _deps.isAuthorized->execute(domain::noParams);
    if (co_await std::move(isAuthorized)) {
        _deps.appScopes->pushAuth();
    } else {
        auto navigate = _deps.router->goToNonAuthZone();
        co_await std::move(navigate);
    }
}

}  // namespace velmo::pages
