#include "data/preferences/shared_preferences_provider.h"

#include "core/config/limits.h"
#include "core/exception/format_exception.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_redaction.h"
#include "data/preferences/stored_entries.h"

#include <QDebug>

namespace velmo::data {

using namespace Qt::StringLiterals;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The session in its stored text, else nothing.
std::optional<protocol::authorization::AuthSession> readSession(const QString& text) {
    if (text.size() > core::limits::storedSession) {
        return std::nullopt;
    }
    try {
        auto session = readStoredSession(text.toUtf8());
        core::registerLogSecret(session.access());
        core::registerLogSecret(session.refresh());
        return session;
    } catch (const core::FormatException&) {
        return std::nullopt;
    }
}

// The user in its stored text, else nothing.
std::optional<domain::User> readUser(const QString& text) {
    if (text.size() > core::limits::storedUser) {
        return std::nullopt;
    }
    try {
        return readStoredUser(text.toUtf8());
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace

SharedPreferencesProvider::SharedPreferencesProvider(std::unique_ptr<QSettings> settings,
                                                     std::shared_ptr<SecureStore> secureStore)
    : _settings(std::move(settings)), _secureStore(std::move(secureStore)) {}

QCoro::Task<void> SharedPreferencesProvider::initialize() {
    _settings->sync();
    dropUnreadableUser();
    if (_settings->value(key(sessionRemovalPendingKey), false).toBool()) {
        // Signed out last time while the credential store kept the session: it stays absent.
        try {
            auto remove = _secureStore->remove(key(sessionKey));
            co_await std::move(remove);
            removeSetting(key(sessionRemovalPendingKey));
        } catch (const SecureStoreError& error) {
            fallBackToMemory(error);
        }
        co_return;
    }
    try {
        auto read = _secureStore->read(key(sessionKey));
        _sessionText = co_await std::move(read);
    } catch (const SecureStoreError& error) {
        fallBackToMemory(error);
        co_return;
    }
    if (_sessionText && !readSession(*_sessionText)) {
        qCWarning(lcAuth).noquote() << "The stored session cannot be read; it is removed";
        auto drop = removeSession();
        co_await std::move(drop);
    }
}

void SharedPreferencesProvider::dropUnreadableUser() {
    const auto value = _settings->value(key(userKey));
    if (!value.isValid() || value.isNull() || readUser(value.toString())) {
        return;
    }
    qCWarning(lcAuth).noquote() << "The stored user cannot be read; it is removed";
    removeSetting(key(userKey));
}

void SharedPreferencesProvider::fallBackToMemory(const std::exception& error) {
    if (_volatileSession) {
        return;
    }
    _volatileSession = true;
    // The message names the store's problem, never the secret.
    qCWarning(lcAuth).noquote()
        << "The credential store cannot keep the session; it is kept for this"
        << "run only:" << error.what();
}

QCoro::Task<bool> SharedPreferencesProvider::writeSecret(std::optional<QString> text) {
    if (_volatileSession && text) {
        co_return false;  // the store failed once this run: the session stays in memory
    }
    try {
        if (text) {
            auto write = _secureStore->write(key(sessionKey), *text);
            co_await std::move(write);
        } else {
            auto remove = _secureStore->remove(key(sessionKey));
            co_await std::move(remove);
        }
    } catch (const SecureStoreError& error) {
        fallBackToMemory(error);
        if (!text) {
            // Whatever the store still holds must not sign anyone in at the next start.
            writeSetting(key(sessionRemovalPendingKey), true);
        }
        co_return false;
    }
    removeSetting(key(sessionRemovalPendingKey));
    co_return true;
}

bool SharedPreferencesProvider::writeSetting(const QString& name, const QVariant& value) {
    _settings->setValue(name, value);
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

bool SharedPreferencesProvider::removeSetting(const QString& name) {
    if (!_settings->contains(name)) {
        return true;
    }
    _settings->remove(name);
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

std::optional<protocol::authorization::AuthSession> SharedPreferencesProvider::getSession() const {
    return _sessionText ? readSession(*_sessionText) : std::nullopt;
}

QCoro::Task<bool> SharedPreferencesProvider::setSession(
    protocol::authorization::AuthSession session) {
    core::registerLogSecret(session.access());
    core::registerLogSecret(session.refresh());
    const QString text = QString::fromUtf8(core::writeJson(session.toJson()));
    _sessionText = text;  // later reads see it before it is persisted
    auto write = writeSecret(text);
    co_return co_await std::move(write);
}

QCoro::Task<void> SharedPreferencesProvider::removeSession() {
    _sessionText.reset();
    auto remove = writeSecret(std::nullopt);
    co_await std::move(remove);
}

std::optional<domain::User> SharedPreferencesProvider::getUser() const {
    const auto value = _settings->value(key(userKey));
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return readUser(value.toString());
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
    auto removeSecret = removeSession();
    co_await std::move(removeSecret);
    removeSetting(key(userKey));
    writeSetting(key(isAuthorizedKey), false);
}

}  // namespace velmo::data
