#include "data/preferences/shared_preferences_di.h"

#include "core/di/service_locator.h"
#include "core/exception/format_exception.h"
#include "data/preferences/platform_secure_store.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/preferences/stored_entries.h"

namespace velmo::data {

void SharedPreferencesDI::setup() {
    core::getIt().registerSingletonAsync<SharedPreferencesProvider>(
        []() -> QCoro::Task<std::shared_ptr<SharedPreferencesProvider>> {
            auto open =
                openPlatformSecureStore(QString::fromLatin1(SharedPreferencesProvider::sessionKey),
                                        [](const QString& value) {
                                            try {
                                                (void)readStoredSession(value.toUtf8());
                                                return true;
                                            } catch (const core::FormatException&) {
                                                return false;
                                            }
                                        });
            std::shared_ptr<SecureStore> secrets = co_await std::move(open);
            auto provider = std::make_shared<SharedPreferencesProvider>(
                std::make_unique<QSettings>(), std::move(secrets));
            auto initialize = provider->initialize();
            co_await std::move(initialize);
            co_return provider;
        });
}

}  // namespace velmo::data
