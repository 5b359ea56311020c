// Values larger than one credential-store entry, as Windows' Credential Manager limits it: a
// session of two real-sized tokens is split into parts and read back whole, an incomplete or
// changed set reads as absent, and no part is ever left behind.
#include "data/preferences/partitioned_secure_store.h"
#include "data/preferences/shared_preferences_provider.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype limit = PartitionedSecureStore::windowsEntryLimit;

// A credential store that refuses entries over 2,560 bytes, as Credential Manager does.
class LimitedSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (unreadable.contains(key)) {
            throw SecureStoreError("The entry cannot be read");
        }
        auto read = entries.read(std::move(key));
        co_return co_await std::move(read);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        if (value.toUtf8().size() > limit) {
            throw SecureStoreError("Credential size exceeds maximum size of 2560");
        }
        keys.insert(key);
        auto write = entries.write(std::move(key), std::move(value));
        co_await std::move(write);
    }
    QCoro::Task<void> remove(QString key) override {
        if (unremovable.contains(key)) {
            throw SecureStoreError("The entry cannot be removed");
        }
        keys.remove(key);
        auto remove = entries.remove(std::move(key));
        co_await std::move(remove);
    }
    std::optional<QString> stored(const QString& key) {
        return test::awaitValue(entries.read(key));
    }
    MemorySecureStore entries;
    QSet<QString> keys;
    // Entries the store fails on, as a locked or damaged store does.
    QSet<QString> unreadable;
    QSet<QString> unremovable;
};

QString sessionText() {
    return u"{\"access\":\""_s + test::realisticJwt("a") + u"\",\"refresh\":\""_s +
           test::realisticJwt("r") + u"\"}"_s;
}

}  // namespace

class TestPartitionedSecureStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSessionOfTwoRealTokensIsStoredInParts() {
        const QString session = sessionText();
        QVERIFY(test::realisticJwt("a").size() > 1200);  // as Keycloak's are
        QVERIFY(session.toUtf8().size() > limit);

        auto raw = std::make_shared<LimitedSecureStore>();
        QVERIFY(test::await(raw->write(u"session"_s, session)).error);  // the fault itself

        PartitionedSecureStore store(raw, limit);
        const auto written = test::await(store.write(u"session"_s, session));
        QVERIFY2(!written.error, qPrintable(test::errorMessage(written.error)));
        QCOMPARE(raw->keys, (QSet<QString>{u"session"_s, u"session.part1"_s, u"session.part2"_s}));
        QCOMPARE(test::awaitValue(store.read(u"session"_s)), session);

        // A small value replaces it as it is, and the parts go.
        QVERIFY(!test::await(store.write(u"session"_s, u"{}"_s)).error);
        QCOMPARE(raw->keys, QSet<QString>{u"session"_s});
        QCOMPARE(raw->stored(u"session"_s), u"{}"_s);

        QVERIFY(!test::await(store.write(u"session"_s, session)).error);
        QVERIFY(!test::await(store.remove(u"session"_s)).error);
        QVERIFY(raw->keys.isEmpty());
        QVERIFY(!test::awaitValue(store.read(u"session"_s)));
    }

    void anIncompleteOrChangedSetReadsAsAbsent_data() {
        QTest::addColumn<QString>("damagedKey");
        QTest::addColumn<QString>("damage");  // empty: the entry is removed
        QTest::newRow("second part missing") << u"session.part2"_s << QString();
        QTest::newRow("first part changed") << u"session.part1"_s << u"{\"access\":\"x"_s;
        QTest::newRow("head naming three parts") << u"session"_s << u"velmo-parts/1 3 2900 00"_s;
        QTest::newRow("head of another value")
            << u"session"_s << PartitionedSecureStore::split(QString(3000, u'z'), limit).head;
    }

    // ... and goes: the remaining parts are token fragments that nothing would ever read.
    void anIncompleteOrChangedSetReadsAsAbsent() {
        QFETCH(QString, damagedKey);
        QFETCH(QString, damage);
        auto raw = std::make_shared<LimitedSecureStore>();
        PartitionedSecureStore store(raw, limit);
        QVERIFY(!test::await(store.write(u"session"_s, sessionText())).error);
        if (damage.isEmpty()) {
            QVERIFY(!test::await(raw->remove(damagedKey)).error);
        } else {
            QVERIFY(!test::await(raw->entries.write(damagedKey, damage)).error);
        }
        QTest::ignoreMessage(QtWarningMsg,
                             "The credential store held a value whose parts do not belong "
                             "together; it is removed");
        const auto read = test::await(store.read(u"session"_s));
        QVERIFY(!read.error);
        QVERIFY(!*read.value);
        QCOMPARE(raw->keys, QSet<QString>());
    }

    void partsNeverCutACharacter() {
        // Two- and four-byte characters across every boundary.
        QString value;
        while (value.toUtf8().size() < 3 * limit) {
            value += u"é😀a"_s;
        }
        const auto layout = PartitionedSecureStore::split(value, limit);
        QVERIFY(layout.parts.size() >= 3);
        for (const QString& part : layout.parts) {
            QVERIFY(part.toUtf8().size() <= limit);
            QCOMPARE(QString::fromUtf8(part.toUtf8()), part);
            QVERIFY(!part.isEmpty() && !part.front().isLowSurrogate() &&
                    !part.back().isHighSurrogate());
        }
        QCOMPARE(PartitionedSecureStore::join(layout.head, layout.parts), value);
        // A value that merely looks like a head is stored in parts, so it reads back unchanged.
        const QString lookalike = u"velmo-parts/1 1 2 33"_s;
        const auto stored = PartitionedSecureStore::split(lookalike, limit);
        QCOMPARE(PartitionedSecureStore::join(stored.head, stored.parts), lookalike);
    }

    // Sign-out: no token fragment stays behind because the head could not be read or one part
    // could not be removed; what does stay is reported, so that it is tried again.
    void removingTakesEveryPartItCan_data() {
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<QStringList>("unremovable");
        QTest::addColumn<QSet<QString>>("left");
        QTest::newRow("head cannot be read")
            << QStringList{u"session"_s} << QStringList() << QSet<QString>();
        QTest::newRow("first part cannot be removed")
            << QStringList() << QStringList{u"session.part1"_s}
            << QSet<QString>{u"session.part1"_s};
        QTest::newRow("neither") << QStringList{u"session"_s} << QStringList{u"session.part1"_s}
                                 << QSet<QString>{u"session.part1"_s};
    }
    void removingTakesEveryPartItCan() {
        QFETCH(QStringList, unreadable);
        QFETCH(QStringList, unremovable);
        QFETCH(QSet<QString>, left);
        auto raw = std::make_shared<LimitedSecureStore>();
        PartitionedSecureStore store(raw, limit);
        QVERIFY(!test::await(store.write(u"session"_s, sessionText() + sessionText())).error);
        QCOMPARE(raw->keys.size(), 4);  // the head and three parts
        raw->unreadable = QSet<QString>(unreadable.begin(), unreadable.end());
        raw->unremovable = QSet<QString>(unremovable.begin(), unremovable.end());
        const auto removed = test::await(store.remove(u"session"_s));
        QCOMPARE(raw->keys, left);
        QCOMPARE(bool(removed.error), !left.isEmpty());
    }

    // Replacing a value: a part of the old one that cannot be removed is never read again, so
    // it is said once and the new value is stored all the same (not kept in memory only).
    void aLeftoverPartThatCannotBeRemovedIsNotFatal() {
        auto raw = std::make_shared<LimitedSecureStore>();
        PartitionedSecureStore store(raw, limit);
        QVERIFY(!test::await(store.write(u"session"_s, sessionText())).error);
        raw->unremovable = {u"session.part2"_s};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be removed"_s));
        QVERIFY(!test::await(store.write(u"session"_s, u"{}"_s)).error);
        QCOMPARE(test::awaitValue(store.read(u"session"_s)), u"{}"_s);
        QCOMPARE(raw->keys, (QSet<QString>{u"session"_s, u"session.part2"_s}));
        // The same again: said once only.
        QVERIFY(!test::await(store.write(u"session"_s, sessionText())).error);
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        QVERIFY(!test::await(store.write(u"session"_s, u"[]"_s)).error);
        QCOMPARE(test::awaitValue(store.read(u"session"_s)), u"[]"_s);
    }

    void theSessionStoreKeepsARealSessionAcrossRuns() {
        QTemporaryDir dir;
        auto raw = std::make_shared<LimitedSecureStore>();
        const auto open = [&] {
            auto provider = std::make_unique<SharedPreferencesProvider>(
                std::make_unique<QSettings>(dir.filePath(u"velmo.ini"_s), QSettings::IniFormat),
                std::make_shared<PartitionedSecureStore>(raw, limit));
            [&] { VELMO_AWAIT_SUCCESS(provider->initialize()); }();
            return provider;
        };
        const protocol::authorization::AuthSession session(test::realisticJwt("a"),
                                                           test::realisticJwt("r"));
        QVERIFY(test::awaitValue(open()->setSession(session)));
        auto next = open();
        QCOMPARE(next->getSession(), session);
        QVERIFY(!next->isSessionVolatile());
        VELMO_AWAIT_SUCCESS(next->clearSessionInfo());
        QVERIFY(raw->keys.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPartitionedSecureStore)
#include "test_partitioned_secure_store.moc"
