#include "data/preferences/shared_preferences_di.h"

#include "core/di/service_locator.h"
#include "data/preferences/shared_preferences_provider.h"

#include <QCoreApplication>

namespace velmo::data {

void SharedPreferencesDI::setup() {
    core::getIt().registerSingletonAsync<SharedPreferencesProvider>(
        []() -> QCoro::Task<std::shared_ptr<SharedPreferencesProvider>> {
            auto provider = std::make_shared<SharedPreferencesProvider>(
                std::make_unique<QSettings>(),
                std::make_shared<KeychainSecureStore>(QCoreApplication::applicationName()));
            auto initialize = provider->initialize();
            co_await std::move(initialize);
            co_return provider;
        });
}

}  // namespace velmo::data
