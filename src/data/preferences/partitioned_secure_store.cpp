#include "data/preferences/partitioned_secure_store.h"

#include <QCryptographicHash>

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
            co_return std::nullopt;  // an incomplete set
        }
        parts.append(*part);
    }
    co_return join(*head, parts);
}

QCoro::Task<void> PartitionedSecureStore::write(QString key, QString value) {
    int oldParts = 0;
    try {
        auto readHead = _store->read(key);
        const std::optional<QString> head = co_await std::move(readHead);
        oldParts = head ? partCount(*head) : 0;
    } catch (const SecureStoreError&) {
        // Whatever was there is overwritten below; leftover parts are never read without a head.
    }
    const Layout layout = split(value, _entryLimit);
    // Parts first and the head last, so an interrupted write never reads as a value.
    for (int index = 0; index < layout.parts.size(); ++index) {
        auto writePart = _store->write(partKey(key, index + 1), layout.parts.at(index));
        co_await std::move(writePart);
    }
    auto writeHead = _store->write(key, layout.head);
    co_await std::move(writeHead);
    auto removeOld = removeParts(key, static_cast<int>(layout.parts.size()) + 1, oldParts);
    co_await std::move(removeOld);
}

QCoro::Task<void> PartitionedSecureStore::remove(QString key) {
    auto readHead = _store->read(key);
    const std::optional<QString> head = co_await std::move(readHead);
    auto removeHead = _store->remove(key);
    co_await std::move(removeHead);
    auto removeAll = removeParts(key, 1, head ? partCount(*head) : 0);
    co_await std::move(removeAll);
}

QCoro::Task<void> PartitionedSecureStore::removeParts(QString key, int from, int to) {
    for (int index = from; index <= to; ++index) {
        auto removePart = _store->remove(partKey(key, index));
        co_await std::move(removePart);
    }
}

}  // namespace velmo::data
