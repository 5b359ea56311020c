/*
 * Registers the update feature with the service locator: one updater, one repository built on it,
 * and factories that make the use cases on request. The configuration is read at once, so
 * AppConfig must be registered before setup() runs; the prompt and the use cases' repository are
 * looked up only when needed.
 */
#include "core/auto_update/app_update_di.h"

#include "core/auto_update/app_auto_update_repository_impl.h"
#include "core/auto_update/updater.h"
#include "core/auto_update/use_case/check_update_use_case.h"
#include "core/auto_update/use_case/is_auto_update_supported_use_case.h"
#include "core/auto_update/use_case/setup_auto_update_use_case.h"
#include "core/config/app_config.h"
#include "core/di/service_locator.h"

namespace velmo::core {

void AppUpdateDI::setup() {
    auto& locator = getIt();
    const auto config = locator.get<AppConfig>();
    // The prompt is a window of the UI layers, registered by the application above core.
    auto updater = std::make_shared<Updater>(config->updateFeedBaseUrl, config->updatePublicKey,
                                             []() -> std::shared_ptr<UpdatePrompt> {
                                                 // Asked at each call, so the prompt may be
                                                 // registered after setup() has run; until then the
                                                 // updater gets a null pointer.
                                                 if (!getIt().isRegistered<UpdatePrompt>()) {
                                                     return nullptr;
                                                 }
                                                 return getIt().get<UpdatePrompt>();
                                             });
    // Passed as a copy because the next registration moves the local pointer away; the locator and
    // the repository then share the same updater.
    locator.registerSingleton<Updater>(updater);
    locator.registerSingleton<AppAutoUpdateRepository>(
        std::make_shared<AppAutoUpdateRepositoryImpl>(std::move(updater)));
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
