// The local session store: its state table, unreadable entries, and where each entry lives.
#include "data/preferences/shared_preferences_provider.h"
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

    std::unique_ptr<SharedPreferencesProvider> open(
        const std::shared_ptr<SecureStore>& secrets = {}) {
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

    void unreadableEntriesReadAsAbsentAndAreRemoved_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("user");
        const QString goodSession = u"{\"access\":\"a.b.c\",\"refresh\":\"d.e.f\"}"_s;
        const QString goodUser = QString::fromUtf8(user().toJsonText());
        const QString longToken(20'000, u'x');
        QTest::newRow("session not JSON") << u"{oops"_s << goodUser;
        QTest::newRow("session empty") << QString() << goodUser;
        QTest::newRow("session without refresh") << u"{\"access\":\"x\"}"_s << goodUser;
        QTest::newRow("session refresh not text")
            << u"{\"access\":\"x\",\"refresh\":1}"_s << goodUser;
        QTest::newRow("session with empty tokens")
            << u"{\"access\":\"\",\"refresh\":\"\"}"_s << goodUser;
        QTest::newRow("session not an object") << u"[\"a\",\"b\"]"_s << goodUser;
        QTest::newRow("session very long")
            << u"{\"access\":\""_s + longToken + u"\",\"refresh\":\"r\"}"_s << goodUser;
        QTest::newRow("user not JSON") << goodSession << u"{oops"_s;
        QTest::newRow("user empty") << goodSession << QString();
        QTest::newRow("user not an object") << goodSession << u"[1]"_s;
        QTest::newRow("user without email")
            << goodSession << u"{\"hrmId\":1,\"firstName\":\"a\",\"lastName\":\"b\"}"_s;
        QTest::newRow("user hrmId as text")
            << goodSession
            << u"{\"hrmId\":\"1\",\"firstName\":\"a\",\"lastName\":\"b\",\"email\":\"e\"}"_s;
        QTest::newRow("user very long") << goodSession
                                        << u"{\"hrmId\":1,\"firstName\":\""_s + longToken +
                                               u"\",\"lastName\":\"b\",\"email\":\"e\"}"_s;
    }
    void unreadableEntriesReadAsAbsentAndAreRemoved() {
        QFETCH(QString, session);
        QFETCH(QString, user);
        const bool sessionDamaged = !QByteArray(QTest::currentDataTag()).startsWith("user");
        QVERIFY(!test::await(_secrets->write(u"session"_s, session)).error);
        {
            QSettings settings(_dir.filePath(u"velmo.ini"_s), QSettings::IniFormat);
            settings.setValue(u"user"_s, user);
            settings.setValue(u"isAuthorized"_s, true);
        }
        QStringList log;
        std::unique_ptr<SharedPreferencesProvider> store;
        {
            test::LogCapture capture(&log);
            store = open();
        }
        QCOMPARE(log.size(), 1);  // said once, without the entry's content
        QVERIFY(!log.first().contains(u"oops"_s) && !log.first().contains(u"xxxx"_s));

        // The damaged entry reads as absent and is gone from its store; the other one stays.
        QCOMPARE(store->getSession().has_value(), !sessionDamaged);
        QCOMPARE(store->getUser().has_value(), sessionDamaged);
        QCOMPARE(store->isAllSetForLogin(), sessionDamaged);
        QVERIFY(store->isAuthorized());
        const auto storedSession = test::await(_secrets->read(u"session"_s));
        QCOMPARE(storedSession.value->has_value(), !sessionDamaged);
        QCOMPARE(settingsFile().contains("user="), sessionDamaged);

        // A later run finds nothing left to complain about.
        log.clear();
        {
            test::LogCapture capture(&log);
            open();
        }
        QVERIFY(log.isEmpty());
    }

    void withoutACredentialStoreTheSessionLastsThisRunOnly() {
        auto store = open(std::make_shared<MissingSecureStore>());
        QVERIFY(store->isSessionVolatile());
        const protocol::authorization::AuthSession session(u"a.b.c"_s, u"d.e.f"_s);
        QVERIFY(!*test::await(store->setSession(session)).value);  // not persisted, and says so
        QCOMPARE(store->getSession(), session);
        QVERIFY(!open(std::make_shared<MissingSecureStore>())->getSession());
        QVERIFY(!settingsFile().contains("a.b.c"));  // never falls back to the clear
    }
};

QTEST_GUILESS_MAIN(TestSharedPreferencesProvider)
#include "test_shared_preferences_provider.moc"
