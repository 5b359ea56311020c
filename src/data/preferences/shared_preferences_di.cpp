#include "data/preferences/shared_preferences_di.h"

#include "core/di/service_locator.h"
#include "data/preferences/partitioned_secure_store.h"
#include "data/preferences/shared_preferences_provider.h"

#include <QCoreApplication>

namespace velmo::data {

void SharedPreferencesDI::setup() {
    core::getIt().registerSingletonAsync<SharedPreferencesProvider>(
        []() -> QCoro::Task<std::shared_ptr<SharedPreferencesProvider>> {
            std::shared_ptr<SecureStore> secrets =
                std::make_shared<KeychainSecureStore>(QCoreApplication::applicationName());
#ifdef Q_OS_WIN
            // Credential Manager keeps at most 2,560 bytes per entry; a session is often more.
            secrets = std::make_shared<PartitionedSecureStore>(
                secrets, PartitionedSecureStore::windowsEntryLimit);
#endif
            auto provider = std::make_shared<SharedPreferencesProvider>(
                std::make_unique<QSettings>(), std::move(secrets));
            auto initialize = provider->initialize();
            co_await std::move(initialize);
            co_return provider;
        });
}

}  // namespace velmo::data
