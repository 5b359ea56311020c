#include "core/auto_update/app_update_di.h"

#include "core/auto_update/app_auto_update_repository_impl.h"
#include "core/auto_update/auto_update_provider_factory.h"
#include "core/auto_update/use_case/check_update_use_case.h"
#include "core/auto_update/use_case/is_auto_update_supported_use_case.h"
#include "core/auto_update/use_case/setup_auto_update_use_case.h"
#include "core/config/app_config.h"
#include "core/di/service_locator.h"

namespace velmo::core {

void AppUpdateDI::setup() {
    auto& locator = getIt();
    const auto config = locator.get<AppConfig>();
    auto provider = AutoUpdateProviderFactory::buildProvider(config->updateFeedBaseUrl);
    locator.registerSingleton<AutoUpdateProvider>(provider);
    locator.registerSingleton<AppAutoUpdateRepository>(
        std::make_shared<AppAutoUpdateRepositoryImpl>(provider));
    locator.registerFactory<IsAutoUpdateSupportedUseCase>([] {
        return std::make_shared<IsAutoUpdateSupportedUseCase>(
            getIt().get<AppAutoUpdateRepository>());
    });
    locator.registerFactory<SetupAutoUpdateUseCase>([] {
        return std::make_shared<SetupAutoUpdateUseCase>(getIt().get<AppAutoUpdateRepository>());
    });
    locator.registerFactory<CheckUpdateUseCase>([] {
        return std::make_shared<CheckUpdateUseCase>(getIt().get<AppAutoUpdateRepository>());
    });
}

}  // namespace velmo::core
