#include "core/di/core_di.h"

#include "core/config/app_config.h"
#include "core/di/service_locator.h"

namespace velmo::core {

void CoreDI::setup() {
    getIt().registerSingleton<AppConfig>(std::make_shared<AppConfig>(AppConfig::fromFlavor()));
}

}  // namespace velmo::core
