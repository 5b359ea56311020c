#include "data/preferences/platform_secure_store.h"

#include "core/logging/log_categories.h"

#include <QDebug>

namespace velmo::data {

QCoro::Task<bool> moveLegacySecret(SecureStore& legacy, SecureStore& current, QString key,
                                   SecretCheck isOurs) {
    try {
        auto readCurrent = current.read(key);
        if (co_await std::move(readCurrent)) {
            co_return false;
        }
        auto readLegacy = legacy.read(key);
        const std::optional<QString> value = co_await std::move(readLegacy);
        if (!value || !isOurs(*value)) {
            co_return false;
        }
        // Written first: a move cut short leaves the secret in both places, never in neither.
        auto write = current.write(key, *value);
        co_await std::move(write);
        auto remove = legacy.remove(key);
        co_await std::move(remove);
    } catch (const SecureStoreError& error) {
        qCWarning(lcAuth).noquote()
            << "The session under its earlier name cannot be moved yet:" << error.what();
        co_return false;
    }
    qCInfo(lcAuth).noquote() << "The session moved to the credential store's new name";
    co_return true;
}

}  // namespace velmo::data
