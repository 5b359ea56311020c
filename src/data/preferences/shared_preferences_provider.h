// What the program remembers between runs about the signed-in employee: the backend session
// (in the operating system's credential store), the user and the signed-in flag (in the
// preferences store). Reads are synchronous from memory and see every earlier write; writes
// complete once persisted.
#pragma once

#include "data/preferences/secure_store.h"
#include "data/server_pod/stored_session_reader.h"
#include "domain/user/models/user.h"
#include "protocol/authorization_client.h"

#include <QCoroTask>
#include <QSettings>

#include <memory>
#include <optional>

namespace velmo::data {

class SharedPreferencesProvider final : public StoredSessionReader {
public:
    static constexpr auto sessionKey = "session";
    static constexpr auto userKey = "user";
    static constexpr auto isAuthorizedKey = "isAuthorized";

    SharedPreferencesProvider(std::unique_ptr<QSettings> settings,
                              std::shared_ptr<SecureStore> secureStore);

    // Opens the stores and loads the entries. When no credential store can be reached, the
    // session is kept in memory for this run only (logged once).
    QCoro::Task<void> initialize();

    // Throws rpc::FormatException when the stored text is not an object with text members
    // "access" and "refresh".
    [[nodiscard]] std::optional<protocol::authorization::AuthSession> getSession() const override;
    QCoro::Task<bool> setSession(protocol::authorization::AuthSession session);

    // Throws std::invalid_argument when the stored user cannot be read.
    [[nodiscard]] std::optional<domain::User> getUser() const;
    QCoro::Task<bool> setUser(domain::User user);

    [[nodiscard]] bool isAuthorized() const;
    QCoro::Task<bool> setAuthorized();
    // True when every item a sign-in needs is stored: the user.
    [[nodiscard]] bool isAllSetForLogin() const;
    // Removes the session, then the user, then writes false under the flag.
    QCoro::Task<void> clearSessionInfo();

    // True when the session lives in memory only (no credential store this run).
    [[nodiscard]] bool isSessionVolatile() const { return _volatileSession; }

private:
    QCoro::Task<bool> writeSecret(std::optional<QString> text);
    bool writeSetting(const QString& key, const QVariant& value);
    bool removeSetting(const QString& key);
    void fallBackToMemory(const std::exception& error);

    std::unique_ptr<QSettings> _settings;
    std::shared_ptr<SecureStore> _secureStore;
    std::optional<QString> _sessionText;
    bool _volatileSession = false;
};

}  // namespace velmo::data
