#include "data/preferences/shared_preferences_provider.h"

#include "data/preferences/stored_entries.h"
#include "rpc/json.h"

#include <QDebug>

namespace velmo::data {

using namespace Qt::StringLiterals;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

}  // namespace

SharedPreferencesProvider::SharedPreferencesProvider(std::unique_ptr<QSettings> settings,
                                                     std::shared_ptr<SecureStore> secureStore)
    : _settings(std::move(settings)), _secureStore(std::move(secureStore)) {}

QCoro::Task<void> SharedPreferencesProvider::initialize() {
    _settings->sync();
    try {
        auto read = _secureStore->read(key(sessionKey));
        _sessionText = co_await std::move(read);
    } catch (const SecureStoreError& error) {
        fallBackToMemory(error);
    }
}

void SharedPreferencesProvider::fallBackToMemory(const std::exception& error) {
    if (_volatileSession) {
        return;
    }
    _volatileSession = true;
    _secureStore = std::make_shared<MemorySecureStore>();
    // The message names the store's problem, never the secret.
    qWarning().noquote() << "No credential store is available; the session is kept for this run"
                         << "only:" << error.what();
}

QCoro::Task<bool> SharedPreferencesProvider::writeSecret(std::optional<QString> text) {
    try {
        if (text) {
            auto write = _secureStore->write(key(sessionKey), *text);
            co_await std::move(write);
        } else {
            auto remove = _secureStore->remove(key(sessionKey));
            co_await std::move(remove);
        }
    } catch (const SecureStoreError& error) {
        // Kept in memory for this run; the employee signs in again next start.
        fallBackToMemory(error);
    }
    co_return true;
}

bool SharedPreferencesProvider::writeSetting(const QString& name, const QVariant& value) {
    _settings->setValue(name, value);
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

bool SharedPreferencesProvider::removeSetting(const QString& name) {
    _settings->remove(name);
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

std::optional<protocol::authorization::AuthSession> SharedPreferencesProvider::getSession() const {
    if (!_sessionText) {
        return std::nullopt;
    }
    return readStoredSession(_sessionText->toUtf8());
}

QCoro::Task<bool> SharedPreferencesProvider::setSession(
    protocol::authorization::AuthSession session) {
    const QString text = QString::fromUtf8(rpc::writeJson(session.toJson()));
    _sessionText = text;  // later reads see it before it is persisted
    auto write = writeSecret(text);
    co_return co_await std::move(write);
}

std::optional<domain::User> SharedPreferencesProvider::getUser() const {
    const auto value = _settings->value(key(userKey));
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return readStoredUser(value.toString().toUtf8());
}

QCoro::Task<bool> SharedPreferencesProvider::setUser(domain::User user) {
    co_return writeSetting(key(userKey), QString::fromUtf8(user.toJsonText()));
}

bool SharedPreferencesProvider::isAuthorized() const {
    return _settings->value(key(isAuthorizedKey), false).toBool();
}

QCoro::Task<bool> SharedPreferencesProvider::setAuthorized() {
    co_return writeSetting(key(isAuthorizedKey), true);
}

bool SharedPreferencesProvider::isAllSetForLogin() const {
    return getUser().has_value();
}

QCoro::Task<void> SharedPreferencesProvider::clearSessionInfo() {
    _sessionText.reset();
    auto removeSession = writeSecret(std::nullopt);
    co_await std::move(removeSession);
    removeSetting(key(userKey));
    writeSetting(key(isAuthorizedKey), false);
}

}  // namespace velmo::data
