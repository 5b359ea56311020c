#include "update/app_update_di.h"

#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "update/app_auto_update_repository.h"
#include "update/update_use_cases.h"
#include "update/updater.h"

namespace velmo::update {

void AppUpdateDI::setup() {
    auto& locator = core::getIt();
    const auto config = locator.get<core::AppConfig>();
    // The prompt is a window of the UI layers, registered by the application above core.
    auto updater = std::make_shared<Updater>(config->updateFeedBaseUrl, config->updatePublicKey,
                                             []() -> std::shared_ptr<UpdatePrompt> {
                                                 if (!core::getIt().isRegistered<UpdatePrompt>()) {
                                                     return nullptr;
                                                 }
                                                 return core::getIt().get<UpdatePrompt>();
                                             });
    locator.registerSingleton<Updater>(updater);
    locator.registerSingleton<AppAutoUpdateRepository>(
        std::make_shared<AppAutoUpdateRepositoryImpl>(std::move(updater)));
    locator.registerFactory<IsAutoUpdateSupportedUseCase>([] {
        return std::make_shared<IsAutoUpdateSupportedUseCase>(
            core::getIt().get<AppAutoUpdateRepository>());
    });
    locator.registerFactory<SetupAutoUpdateUseCase>([] {
        return std::make_shared<SetupAutoUpdateUseCase>(
            core::getIt().get<AppAutoUpdateRepository>());
    });
    locator.registerFactory<CheckUpdateUseCase>([] {
        return std::make_shared<CheckUpdateUseCase>(core::getIt().get<AppAutoUpdateRepository>());
    });
}

}  // namespace velmo::update
