#include "data/preferences/partitioned_secure_store.h"

#include "core/logging/log_categories.h"

#include <QCryptographicHash>
#include <QDebug>

namespace velmo::data {

using namespace Qt::StringLiterals;

namespace {

// "velmo-parts/1 <count> <bytes> <SHA-256 in hex>"; never the start of a value stored as it is.
const QString headPrefix = u"velmo-parts/1 "_s;
constexpr int maxParts = 64;

QString digest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

PartitionedSecureStore::WriteMark::WriteMark(QHash<QString, int>& writing, QString key)
    : _writing(writing), _key(std::move(key)) {
    ++_writing[_key];
}

PartitionedSecureStore::WriteMark::~WriteMark() {
    if (--_writing[_key] == 0) {
        _writing.remove(_key);
    }
}

PartitionedSecureStore::PartitionedSecureStore(std::shared_ptr<SecureStore> store,
                                               qsizetype entryLimit)
    : _store(std::move(store)), _entryLimit(entryLimit) {}

QString PartitionedSecureStore::partKey(const QString& key, int index) {
    return key + u".part"_s + QString::number(index);
}

PartitionedSecureStore::Layout PartitionedSecureStore::split(const QString& value,
                                                             qsizetype entryLimit) {
    const QByteArray utf8 = value.toUtf8();
    if (utf8.size() <= entryLimit && !value.startsWith(headPrefix)) {
        return {value, {}};
    }
    Layout layout;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + entryLimit, utf8.size());
        // Never between the bytes of one character.
        while (end < utf8.size() && end > start && (static_cast<uchar>(utf8[end]) & 0xC0) == 0x80) {
            --end;
        }
        if (end == start) {
            end = std::min(start + entryLimit, utf8.size());  // a limit below one character
        }
        layout.parts.append(QString::fromUtf8(utf8.mid(start, end - start)));
        start = end;
    }
    layout.head = headPrefix + QString::number(layout.parts.size()) + u' ' +
                  QString::number(utf8.size()) + u' ' + digest(utf8);
    return layout;
}

int PartitionedSecureStore::partCount(const QString& head) {
    if (!head.startsWith(headPrefix)) {
        return 0;
    }
    const QStringList fields = head.mid(headPrefix.size()).split(u' ');
    bool countRead = false;
    const int count = fields.value(0).toInt(&countRead);
    if (fields.size() != 3 || !countRead || count < 1 || count > maxParts) {
        return 0;
    }
    return count;
}

std::optional<QString> PartitionedSecureStore::join(const QString& head,
                                                    const QList<QString>& parts) {
    const int count = partCount(head);
    if (count == 0) {
        return head;
    }
    if (parts.size() != count) {
        return std::nullopt;
    }
    QByteArray utf8;
    for (const QString& part : parts) {
        utf8 += part.toUtf8();
    }
    const QStringList fields = head.mid(headPrefix.size()).split(u' ');
    if (QString::number(utf8.size()) != fields.at(1) || digest(utf8) != fields.at(2)) {
        return std::nullopt;
    }
    return QString::fromUtf8(utf8);
}

QCoro::Task<std::optional<QString>> PartitionedSecureStore::read(QString key) {
    auto readHead = _store->read(key);
    const std::optional<QString> head = co_await std::move(readHead);
    if (!head) {
        co_return std::nullopt;
    }
    QList<QString> parts;
    for (int index = 1; index <= partCount(*head); ++index) {
        auto readPart = _store->read(partKey(key, index));
        const std::optional<QString> part = co_await std::move(readPart);
        if (!part) {
            break;  // an incomplete set
        }
        parts.append(*part);
    }
    std::optional<QString> value = join(*head, parts);
    // A set that does not join is never read again: its parts (token fragments) go now rather
    // than stay behind. Not while a write of this key is under way, which it may be part of.
    if (!value && !_writing.contains(key)) {
        bool removed = true;
        try {
            auto removeSet = remove(key);
            co_await std::move(removeSet);
        } catch (const SecureStoreError&) {
            removed = false;
        }
        if (!_toldBroken) {
            _toldBroken = true;
            qCWarning(lcAuth).noquote()
                << "The credential store held a value whose parts do not belong together;"
                << (removed ? "it is removed" : "it cannot be removed and is never read");
        }
    }
    co_return value;
}

QCoro::Task<void> PartitionedSecureStore::write(QString key, QString value) {
    const WriteMark mark(_writing, key);
    int oldParts = 0;
    try {
        auto readHead = _store->read(key);
        const std::optional<QString> head = co_await std::move(readHead);
        oldParts = head ? partCount(*head) : 0;
    } catch (const SecureStoreError&) {
        // Whatever was there is overwritten below, and the parts after ours are probed for.
    }
    const Layout layout = split(value, _entryLimit);
    // Parts first and the head last, so an interrupted write never reads as a value.
    for (int index = 0; index < layout.parts.size(); ++index) {
        auto writePart = _store->write(partKey(key, index + 1), layout.parts.at(index));
        co_await std::move(writePart);
    }
    auto writeHead = _store->write(key, layout.head);
    co_await std::move(writeHead);
    // The value is stored: a part left over from the last one is never read without its head,
    // so failing to remove it must not fail the write.
    auto removeOld = removeParts(key, static_cast<int>(layout.parts.size()) + 1, oldParts);
    if (!co_await std::move(removeOld) && !_toldLeftover) {
        _toldLeftover = true;
        qCWarning(lcAuth).noquote() << "The credential store keeps a part of an earlier value that"
                                    << "cannot be removed; it is never read";
    }
}

QCoro::Task<void> PartitionedSecureStore::remove(QString key) {
    int parts = 0;
    try {
        auto readHead = _store->read(key);
        const std::optional<QString> head = co_await std::move(readHead);
        parts = head ? partCount(*head) : 0;
    } catch (const SecureStoreError&) {
        // The head cannot tell how many parts there are: they are probed for below.
    }
    std::optional<SecureStoreError> headError;
    try {
        auto removeHead = _store->remove(key);
        co_await std::move(removeHead);
    } catch (const SecureStoreError& error) {
        headError = error;  // the parts go all the same
    }
    auto removeAll = removeParts(key, 1, parts);
    const bool partsRemoved = co_await std::move(removeAll);
    if (headError) {
        throw *headError;
    }
    if (!partsRemoved) {
        // Token fragments stayed behind: the caller tries again at the next start.
        throw SecureStoreError("A part of the value cannot be removed");
    }
}

QCoro::Task<bool> PartitionedSecureStore::removeParts(QString key, int from, int known) {
    // Through every part the head named, then on until a part is missing: a head that could
    // not be read, or an earlier interrupted write, may have left more.
    bool complete = true;
    for (int index = from; index <= maxParts; ++index) {
        const QString part = partKey(key, index);
        if (index > known) {
            try {
                auto probe = _store->read(part);
                if (!co_await std::move(probe)) {
                    break;
                }
            } catch (const SecureStoreError&) {
                // Cannot tell: try to remove it all the same.
            }
        }
        try {
            auto removePart = _store->remove(part);
            co_await std::move(removePart);
        } catch (const SecureStoreError&) {
            complete = false;  // and on with the next one
        }
    }
    co_return complete;
}

}  // namespace velmo::data
