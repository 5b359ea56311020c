// The credential store this platform keeps secrets in, each platform its own way:
// platform_secure_store_linux.cpp (QtKeychain: the Secret Service) or
// platform_secure_store_windows.cpp (Credential Manager, under names of Velmo's own, on this
// computer only) beside it answers.
#pragma once

#include "data/preferences/secure_store.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace velmo::data {

// Whether a stored value is one of ours (a foreign entry under a shared name is not).
using SecretCheck = std::function<bool(const QString& value)>;

// The store, opened. `carried` names the secret that an earlier version kept under another name
// and `isOurs` tells its value: it is moved once, so the employee stays signed in.
[[nodiscard]] QCoro::Task<std::shared_ptr<SecureStore>> openPlatformSecureStore(QString carried,
                                                                                SecretCheck isOurs);

// Moves `key` from `legacy` to `current` when `current` has none and `legacy`'s value is ours;
// anything else under that name in `legacy` stays where it is. A store that fails leaves both
// as they were (the secret is read again at the next start). True when a secret was moved.
[[nodiscard]] QCoro::Task<bool> moveLegacySecret(SecureStore& legacy, SecureStore& current,
                                                 QString key, SecretCheck isOurs);

}  // namespace velmo::data
