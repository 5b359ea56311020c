#include "data/preferences/platform_secure_store.h"

#include <QCoreApplication>

namespace velmo::data {

QCoro::Task<std::shared_ptr<SecureStore>> openPlatformSecureStore(QString carried,
                                                                  SecretCheck isOurs) {
    // The Secret Service keeps entries by service and key: nothing was ever named otherwise.
    Q_UNUSED(carried);
    Q_UNUSED(isOurs);
    co_return std::make_shared<KeychainSecureStore>(QCoreApplication::applicationName());
}

}  // namespace velmo::data
