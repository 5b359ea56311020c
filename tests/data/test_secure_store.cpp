// The credential store round trip against a real Secret Service on a private D-Bus.
#include "data/preferences/partitioned_secure_store.h"
#include "data/preferences/secure_store.h"
#include "data/preferences/shared_preferences_provider.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace velmo::data;
using namespace velmo::test;
using namespace Qt::StringLiterals;

// Takes the credential stores from a bare write, read and remove up to the preferences provider
// that keeps a session in them. Tests that use the keychain put a random UUID in the service name,
// so entries left by another run cannot be mistaken for their own. Store calls return tasks, and
// each is awaited before the next step begins. Persistence is shown by opening another provider on
// the same settings file and service name and reading what the earlier one wrote.
class TestSecureStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writeReadRemoveRoundTrip_data() {
        QTest::addColumn<bool>("keychain");
        QTest::newRow("credential store") << true;
        QTest::newRow("memory") << false;
    }
    void writeReadRemoveRoundTrip() {
        QFETCH(bool, keychain);
        std::unique_ptr<SecureStore> store;
        if (keychain) {
            store = std::make_unique<KeychainSecureStore>(u"velmo-test-"_s +
                                                          QUuid::createUuid().toString());
        } else {
            store = std::make_unique<MemorySecureStore>();
        }
        // Failure and absence are kept apart: `error` is set when the call failed, while a call
        // that worked and found no entry has an outer value holding an empty optional.
        auto read = await(store->read(u"session"_s));
        QVERIFY2(!read.error, qPrintable(errorMessage(read.error)));
        QVERIFY(read.value && !*read.value);

        // Quotes, braces and letters outside ASCII must all come back exactly as they went in.
        const QString secret = u"{\"access\":\"a.b.c\",\"refresh\":\"d.e.f\"} ünïcode"_s;
        auto written = await(store->write(u"session"_s, secret));
        QVERIFY2(!written.error, qPrintable(errorMessage(written.error)));
        read = await(store->read(u"session"_s));
        QCOMPARE(read.value->value_or(QString()), secret);

        QVERIFY(!await(store->remove(u"session"_s)).error);
        QVERIFY(!await(store->remove(u"session"_s)).error);  // removing nothing is fine
        read = await(store->read(u"session"_s));
        QVERIFY(read.value && !*read.value);
    }

    void sessionStoreKeepsTheSessionInTheCredentialStoreAcrossRuns() {
        const QString service = u"velmo-test-"_s + QUuid::createUuid().toString();
        QTemporaryDir dir;
        const auto open = [&] {
            auto store = std::make_shared<SharedPreferencesProvider>(
                std::make_unique<QSettings>(dir.filePath(u"velmo.ini"_s), QSettings::IniFormat),
                std::make_shared<KeychainSecureStore>(service));
            // A check that leaves with a bare `return`, as those of Qt Test do, cannot stand in a
            // lambda that returns a store, so it gets a void lambda of its own.
            [&] { VELMO_AWAIT_SUCCESS(store->initialize()); }();
            return store;
        };
        const velmo::protocol::authorization::AuthSession session(u"h.p.s"_s, u"h.r.s"_s);
        {
            // The block destroys the first provider before the second is opened, so the session
            // can only come from storage and not from its memory.
            auto first = open();
            QVERIFY(!first->isSessionVolatile());
            QVERIFY(awaitValue(first->setSession(session)));
        }
        auto second = open();
        QCOMPARE(second->getSession(), session);
        VELMO_AWAIT_SUCCESS(second->clearSessionInfo());
        QVERIFY(!open()->getSession());
    }

    // The Windows layout of a session, end to end through a real keyring: two real-sized tokens
    // in parts of at most 2,560 bytes, read back in a later run, removed with every part, and a
    // damaged entry dropped at opening.
    void sessionInPartsThroughTheKeyring() {
        const QString service = u"velmo-test-"_s + QUuid::createUuid().toString();
        // Kept outside the provider so that the test can look at the raw entries beneath the
        // partitioned store.
        auto keychain = std::make_shared<KeychainSecureStore>(service);
        QTemporaryDir dir;
        const auto open = [&] {
            auto store = std::make_shared<SharedPreferencesProvider>(
                std::make_unique<QSettings>(dir.filePath(u"velmo.ini"_s), QSettings::IniFormat),
                std::make_shared<PartitionedSecureStore>(
                    keychain, PartitionedSecureStore::windowsEntryLimit));
            [&] { VELMO_AWAIT_SUCCESS(store->initialize()); }();
            return store;
        };
        const velmo::protocol::authorization::AuthSession session(realisticJwt("a"),
                                                                  realisticJwt("r"));
        QVERIFY(awaitValue(open()->setSession(session)));
        // A second part proves that the session really was split; with short tokens the test could
        // pass without exercising the parts.
        QVERIFY(awaitValue(keychain->read(u"session.part2"_s)).has_value());
        auto next = open();
        QCOMPARE(next->getSession(), session);
        VELMO_AWAIT_SUCCESS(next->clearSessionInfo());
        for (const QString& key : {u"session"_s, u"session.part1"_s, u"session.part2"_s}) {
            QVERIFY(!awaitValue(keychain->read(key)).has_value());
        }

        // Written straight to the keychain, past the partitioned store, so that the next opening
        // meets an entry it cannot read.
        QVERIFY(!await(keychain->write(u"session"_s, u"{oops"_s)).error);
        QVERIFY(!open()->getSession());
        QVERIFY(!awaitValue(keychain->read(u"session"_s)).has_value());
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "test_secure_store.moc"
