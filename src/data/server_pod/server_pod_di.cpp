#include "data/server_pod/server_pod_di.h"

#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_provider.h"

namespace velmo::data {

void ServerPodDI::setup() {
    auto& locator = core::getIt();
    locator.registerSingletonWithDependencies<ServerPodKeyManager, SharedPreferencesProvider>([] {
        return std::make_shared<ServerPodKeyManager>(
            core::getIt().get<SharedPreferencesProvider>());
    });
    locator.registerSingletonWithDependencies<ServerPodClientProvider, ServerPodKeyManager>([] {
        return std::make_shared<ServerPodClientProvider>(
            core::getIt().get<core::AppConfig>()->backendBaseUrl,
            core::getIt().get<ServerPodKeyManager>());
    });
    locator.registerSingletonWithDependencies<ServerPodProvider, ServerPodClientProvider>([] {
        return std::make_shared<ServerPodProvider>(core::getIt().get<ServerPodClientProvider>(),
                                                   core::getIt().get<ErrorHandler>());
    });
}

}  // namespace velmo::data
