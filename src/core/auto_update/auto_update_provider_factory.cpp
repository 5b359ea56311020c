#include "core/auto_update/auto_update_provider_factory.h"

#include "core/auto_update/appcast/appcast_updater.h"
#include "core/auto_update/sparkle_auto_update_provider_impl.h"
#include "core/di/service_locator.h"

namespace velmo::core {

std::shared_ptr<AutoUpdateProvider> AutoUpdateProviderFactory::buildProvider(
    const QString& feedBaseUrl) {
    // The prompt is a window of the UI layers, registered by the application above core.
    auto updater = std::make_shared<AppcastUpdater>([]() -> std::shared_ptr<UpdatePrompt> {
        if (!getIt().isRegistered<UpdatePrompt>()) {
            return nullptr;
        }
        return getIt().get<UpdatePrompt>();
    });
    return std::make_shared<SparkleAutoUpdateProviderImpl>(feedBaseUrl, std::move(updater));
}

}  // namespace velmo::core
