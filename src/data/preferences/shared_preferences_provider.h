// What the program remembers between runs about the signed-in employee: the backend session
// (in the operating system's credential store), the user and the signed-in flag (in the
// preferences store). Reads are synchronous from memory and see every earlier write; writes
// complete once persisted. A stored entry that cannot be read counts as absent: it is removed
// when the store is opened, with one log line, and never blocks a start or a sign-in.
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
    // Set when removing the session failed at sign-out; the next start removes it first.
    static constexpr auto sessionRemovalPendingKey = "sessionRemovalPending";

    SharedPreferencesProvider(std::unique_ptr<QSettings> settings,
                              std::shared_ptr<SecureStore> secureStore);

    // Opens the stores and loads the entries, removing those that cannot be read. When no
    // credential store can be reached, the session is kept in memory for this run only.
    QCoro::Task<void> initialize();

    // Nothing when no session is stored (an unreadable one was removed at opening).
    [[nodiscard]] std::optional<protocol::authorization::AuthSession> getSession() const override;
    // True once the credential store holds the session; false when it lives for this run only.
    QCoro::Task<bool> setSession(protocol::authorization::AuthSession session);
    // Forgets the session alone (its tokens turned out to be unreadable).
    QCoro::Task<void> removeSession();

    // Nothing when no user is stored (an unreadable one was removed at opening).
    [[nodiscard]] std::optional<domain::User> getUser() const;
    QCoro::Task<bool> setUser(domain::User user);

    [[nodiscard]] bool isAuthorized() const;
    QCoro::Task<bool> setAuthorized();
    // True when every item a sign-in needs is stored: the user.
    [[nodiscard]] bool isAllSetForLogin() const;
    // Removes the session, then the user, then writes false under the flag. A session the
    // credential store refuses to remove is removed at the next start.
    QCoro::Task<void> clearSessionInfo();

    // True when the session lives in memory only: no credential store, or it refused a write.
    [[nodiscard]] bool isSessionVolatile() const { return _volatileSession; }

private:
    QCoro::Task<bool> writeSecret(std::optional<QString> text);
    bool writeSetting(const QString& key, const QVariant& value);
    bool removeSetting(const QString& key);
    void fallBackToMemory(const std::exception& error);
    QCoro::Task<void> dropUnreadableSession();
    void dropUnreadableUser();

    std::unique_ptr<QSettings> _settings;
    std::shared_ptr<SecureStore> _secureStore;
    std::optional<QString> _sessionText;
    bool _volatileSession = false;
};

}  // namespace velmo::data
