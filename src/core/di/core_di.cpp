#include "core/di/core_di.h"

#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "core/managers/internet_connection_manager.h"

namespace velmo::core {

void CoreDI::setup(const std::function<void()>& registerUpdates) {
    getIt().registerSingleton<AppConfig>(std::make_shared<AppConfig>(AppConfig::fromFlavor()));
    if (registerUpdates) {
        registerUpdates();
    }
    getIt().registerSingleton<InternetConnectionManager>(
        std::make_shared<InternetConnectionManager>());
}

}  // namespace velmo::core
