#include "core/di/core_di.h"

#include "core/auto_update/app_update_di.h"
#include "core/config/app_config.h"
#include "core/di/service_locator.h"

namespace velmo::core {

void CoreDI::setup() {
    getIt().registerSingleton<AppConfig>(std::make_shared<AppConfig>(AppConfig::fromFlavor()));
    AppUpdateDI::setup();
}

}  // namespace velmo::core
