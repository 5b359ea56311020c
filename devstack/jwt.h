// HS256 JSON Web Tokens for every token the stand-in issues. The key is made on first start and
// kept in the data folder, readable by its owner only, so tokens survive a restart.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmo::devstack {

class Jwt final {
public:
    // Loads the key from the file, or creates it there with mode 0600. Throws on failure.
    [[nodiscard]] static Jwt loadOrCreate(const QString& keyPath);
    explicit Jwt(QByteArray key) : _key(std::move(key)) {}

    [[nodiscard]] QString sign(const QJsonObject& claims) const;
    // The claims of a token signed with this key, or nothing for anything else (bad form, other
    // algorithm, other key). Expiry is the caller's business.
    [[nodiscard]] std::optional<QJsonObject> verify(const QString& token) const;

private:
    QByteArray _key;
};

}  // namespace velmo::devstack
