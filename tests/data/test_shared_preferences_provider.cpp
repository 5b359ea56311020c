// The local session store: its state table, unreadable entries, and where each entry lives.
#include "data/preferences/shared_preferences_provider.h"
#include "rpc/rpc_exceptions.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

domain::User user() {
    domain::User value;
    value.hrmId = 7;
    value.firstName = u"Olga"_s;
    value.lastName = u"Smirnova"_s;
    value.email = u"olga@corvane.example"_s;
    return value;
}

// A credential store that is never there (no Secret Service on this machine, say).
class MissingSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { throw fail(); }
    QCoro::Task<void> write(QString, QString) override { throw fail(); }
    QCoro::Task<void> remove(QString) override { throw fail(); }

private:
    static SecureStoreError fail() { return SecureStoreError("Credential store: unavailable"); }
};

}  // namespace

class TestSharedPreferencesProvider : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::shared_ptr<SecureStore> _secrets;

    std::unique_ptr<SharedPreferencesProvider> open(std::shared_ptr<SecureStore> secrets = {}) {
        auto provider = std::make_unique<SharedPreferencesProvider>(
            std::make_unique<QSettings>(_dir.filePath(u"velmo.ini"_s), QSettings::IniFormat),
            secrets ? secrets : _secrets);
        [&] { QVERIFY(test::await(provider->initialize()).finished); }();
        return provider;
    }

    QByteArray settingsFile() {
        QFile file(_dir.filePath(u"velmo.ini"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init() {
        QFile::remove(_dir.filePath(u"velmo.ini"_s));
        _secrets = std::make_shared<MemorySecureStore>();
    }

    void neverSignedInSignedInSignedOut() {
        auto store = open();
        QVERIFY(!store->getSession() && !store->getUser());
        QVERIFY(!store->isAuthorized() && !store->isAllSetForLogin());

        const protocol::authorization::AuthSession session(u"a.b.c"_s, u"d.e.f"_s);
        auto write = store->setSession(session);
        QCOMPARE(store->getSession(), session);  // seen before the write has completed
        QVERIFY(*test::await(std::move(write)).value);
        QVERIFY(*test::await(store->setUser(user())).value);
        QVERIFY(*test::await(store->setAuthorized()).value);

        auto reopened = open();  // a later run
        QCOMPARE(reopened->getSession(), session);
        QCOMPARE(reopened->getUser(), user());
        QVERIFY(reopened->isAuthorized() && reopened->isAllSetForLogin());
        QVERIFY(!settingsFile().contains("a.b.c"));  // the tokens live in the credential store

        QVERIFY(test::await(reopened->clearSessionInfo()).finished);
        QVERIFY(!reopened->getSession() && !reopened->getUser() && !reopened->isAuthorized());
        QVERIFY(settingsFile().contains("isAuthorized=false"));  // present, and false
        QVERIFY(!open()->getSession());
    }

    void unreadableEntriesFailToRead_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("user");
        QTest::newRow("session not json") << u"{oops"_s << QString();
        QTest::newRow("session without refresh") << u"{\"access\":\"x\"}"_s << QString();
        QTest::newRow("session refresh not text")
            << u"{\"access\":\"x\",\"refresh\":1}"_s << QString();
        QTest::newRow("user without email")
            << QString() << u"{\"hrmId\":1,\"firstName\":\"a\",\"lastName\":\"b\"}"_s;
        QTest::newRow("user not an object") << QString() << u"[1]"_s;
    }
    void unreadableEntriesFailToRead() {
        QFETCH(QString, session);
        QFETCH(QString, user);
        if (!session.isEmpty()) {
            QVERIFY(!test::await(_secrets->write(u"session"_s, session)).error);
            QVERIFY_THROWS_EXCEPTION(rpc::FormatException, (void)open()->getSession());
        }
        if (!user.isEmpty()) {
            QSettings(_dir.filePath(u"velmo.ini"_s), QSettings::IniFormat)
                .setValue(u"user"_s, user);
            auto store = open();
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)store->getUser());
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)store->isAllSetForLogin());
        }
    }

    void withoutACredentialStoreTheSessionLastsThisRunOnly() {
        auto store = open(std::make_shared<MissingSecureStore>());
        QVERIFY(store->isSessionVolatile());
        const protocol::authorization::AuthSession session(u"a.b.c"_s, u"d.e.f"_s);
        QVERIFY(*test::await(store->setSession(session)).value);
        QCOMPARE(store->getSession(), session);
        QVERIFY(!open(std::make_shared<MissingSecureStore>())->getSession());
        QVERIFY(!settingsFile().contains("a.b.c"));  // never falls back to the clear
    }
};

QTEST_GUILESS_MAIN(TestSharedPreferencesProvider)
#include "test_shared_preferences_provider.moc"
