// Keeps values larger than one credential-store entry allows. Windows' Credential Manager takes at
// most 2,560 bytes per entry, and the stored session holds two tokens of 1 to 1.5 KB each. A value
// that fits is stored as it is; a larger one goes into numbered parts written first, then a small
// header under the key naming their count, length and digest. A set with a part missing or
// changed (an interrupted write, say) reads as absent and is removed.
#pragma once

#include "data/preferences/secure_store.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velmo::data {

class PartitionedSecureStore final : public SecureStore {
public:
    // CRED_MAX_CREDENTIAL_BLOB_SIZE: 5 * 512 bytes.
    static constexpr qsizetype windowsEntryLimit = 2560;

    PartitionedSecureStore(std::shared_ptr<SecureStore> store, qsizetype entryLimit);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // The pure part, exposed for tests. A value as stored: the text under the key (the value
    // itself, or a header) and the parts, none of them over `entryLimit` bytes of UTF-8.
    struct Layout {
        QString head;
        QList<QString> parts;
    };
    [[nodiscard]] static Layout split(const QString& value, qsizetype entryLimit);
    // How many parts a stored head announces (0 for a value stored as it is).
    [[nodiscard]] static int partCount(const QString& head);
    // The value from its head and parts; nothing when they do not belong together.
    [[nodiscard]] static std::optional<QString> join(const QString& head,
                                                     const QList<QString>& parts);
    [[nodiscard]] static QString partKey(const QString& key, int index);

private:
    // Removes the parts from `from` on: every one up to `known`, then each one found until one
    // is missing. False when one could not be removed (the others are removed all the same).
    QCoro::Task<bool> removeParts(QString key, int from, int known);

    // Marks a key as being written for as long as it lives.
    class WriteMark {
    public:
        WriteMark(QHash<QString, int>& writing, QString key);
        ~WriteMark();
        WriteMark(const WriteMark&) = delete;
        WriteMark& operator=(const WriteMark&) = delete;

    private:
        QHash<QString, int>& _writing;
        QString _key;
    };

    std::shared_ptr<SecureStore> _store;
    qsizetype _entryLimit;
    QHash<QString, int> _writing;
    bool _toldLeftover = false;
    bool _toldBroken = false;
};

}  // namespace velmo::data
