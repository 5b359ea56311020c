#include "data/preferences/partitioned_secure_store.h"
#include "data/preferences/platform_secure_store.h"

#include "core/platform/windows/credentials.h"

#include <QCoreApplication>

#include <string>

namespace velmo::data {

using namespace Qt::StringLiterals;

namespace {

// Credential Manager's generic credentials, each named `prefix` + key.
class CredentialManagerStore final : public SecureStore {
public:
    explicit CredentialManagerStore(QString prefix) : _prefix(std::move(prefix)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        std::optional<std::string> blob;
        check(core::windows_platform::readCredential(target(key), blob), "read");
        co_return blob ? std::optional(QString::fromStdString(*blob)) : std::nullopt;
    }

    QCoro::Task<void> write(QString key, QString value) override {
        check(core::windows_platform::writeCredential(target(key), value.toStdString()), "write");
        co_return;
    }

    QCoro::Task<void> remove(QString key) override {
        check(core::windows_platform::deleteCredential(target(key)), "delete");
        co_return;
    }

private:
    [[nodiscard]] std::wstring target(const QString& key) const {
        return QString(_prefix + key).toStdWString();
    }

    // The Windows error names the store's problem, never the secret.
    static void check(long status, const char* what) {
        if (status != 0) {
            throw SecureStoreError(std::string("Credential store: ") + what +
                                   " failed: Windows error " + std::to_string(status));
        }
    }

    QString _prefix;
};

}  // namespace

QCoro::Task<std::shared_ptr<SecureStore>> openPlatformSecureStore(QString carried,
                                                                  SecretCheck isOurs) {
    // "Corvane Velmo/session.part1": no other program's entry has such a name. Credential
    // Manager keeps at most 2,560 bytes per entry; a session is often more.
    const QString prefix =
        QCoreApplication::organizationName() + u' ' + QCoreApplication::applicationName() + u'/';
    auto current =
        std::make_shared<PartitionedSecureStore>(std::make_shared<CredentialManagerStore>(prefix),
                                                 PartitionedSecureStore::windowsEntryLimit);
    // Where earlier versions kept the session (through QtKeychain): the bare key.
    PartitionedSecureStore legacy(std::make_shared<CredentialManagerStore>(QString()),
                                  PartitionedSecureStore::windowsEntryLimit);
    auto move = moveLegacySecret(legacy, *current, std::move(carried), std::move(isOurs));
    co_await std::move(move);
    co_return current;
}

}  // namespace velmo::data
