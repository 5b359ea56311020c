// The local session store: its state table, unreadable entries, and where each entry lives.
#include "data/preferences/shared_preferences_provider.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Opens the preferences provider over a temporary settings file and an in-memory secure store,
// then checks what it reports at once and after reopening. The session belongs to the secure
// store, while the user and the `isAuthorized` flag belong to the settings file. A later run is
// imitated by calling `open` again on the same file and the same `_secrets`, both of which `init`
// renews before each test or data row. Damaged entries are planted directly in the two stores
// before `open`, because `initialize` is where they are found and dropped.
Q_DECLARE_METATYPE(velmo::domain::User)

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

// Leaves `id`, the patronymic and the other optional parts at their defaults; tests that need them
// set them on their own copy.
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
    // None of these overrides is a coroutine, so the exception leaves the call itself and not an
    // awaited task. The provider must cope with a store that fails before it has returned anything
    // to await.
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
    // Outlives any single provider, so a reopened one finds the session its predecessor stored.
    std::shared_ptr<SecureStore> _secrets;

    // A default argument cannot name a non-static member, so an empty pointer stands for
    // `_secrets`.
    std::unique_ptr<SharedPreferencesProvider> open(
        const std::shared_ptr<SecureStore>& secrets = {}) {
        auto provider = std::make_unique<SharedPreferencesProvider>(
            std::make_unique<QSettings>(_dir.filePath(u"velmo.ini"_s), QSettings::IniFormat),
            secrets ? secrets : _secrets);
        // The check runs in a void lambda because a bare `return` would not compile in a function
        // that returns a provider.
        [&] { VELMO_AWAIT_SUCCESS(provider->initialize()); }();
        return provider;
    }

    // Reads the bytes on disk, not a `QSettings` view of them, to show what really reached the
    // file. A file that cannot be opened gives an empty array.
    QByteArray settingsFile() {
        QFile file(_dir.filePath(u"velmo.ini"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init() {
        // The directory lasts as long as the test object, so the file has to be removed by hand
        // between tests.
        QFile::remove(_dir.filePath(u"velmo.ini"_s));
        _secrets = std::make_shared<MemorySecureStore>();
    }

    void neverSignedInSignedInSignedOut() {
        auto store = open();
        QVERIFY(!store->getSession() && !store->getUser());
        QVERIFY(!store->isAuthorized() && !store->isAllSetForLogin());

        const protocol::authorization::AuthSession session(u"a.b.c"_s, u"d.e.f"_s);
        // The task is kept and not awaited yet, so that the next line can look at the state while
        // the write may still be pending.
        auto write = store->setSession(session);
        QCOMPARE(store->getSession(), session);  // seen before the write has completed
        QVERIFY(test::awaitValue(std::move(write)));
        QVERIFY(test::awaitValue(store->setUser(user())));
        QVERIFY(test::awaitValue(store->setAuthorized()));

        // The first provider is still alive, so its state must already be in the file and in
        // `_secrets`, without waiting for its destructor.
        auto reopened = open();  // a later run
        QCOMPARE(reopened->getSession(), session);
        QCOMPARE(reopened->getUser(), user());
        QVERIFY(reopened->isAuthorized() && reopened->isAllSetForLogin());
        QVERIFY(!settingsFile().contains("a.b.c"));  // the tokens live in the credential store

        VELMO_AWAIT_SUCCESS(reopened->clearSessionInfo());
        QVERIFY(!reopened->getSession() && !reopened->getUser() && !reopened->isAuthorized());
        QVERIFY(settingsFile().contains("isAuthorized=false"));  // present, and false
        QVERIFY(!open()->getSession());
    }

    // Each row damages one entry and leaves the other good. The row's name is part of the test: a
    // name starting with "user" marks the user as the damaged entry, and any other name marks the
    // session, so a new row has to follow this.
    void unreadableEntriesReadAsAbsentAndAreRemoved_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("user");
        const QString goodSession = u"{\"access\":\"a.b.c\",\"refresh\":\"d.e.f\"}"_s;
        const QString goodUser = QString::fromUtf8(user().toJsonText());
        // Long enough to be refused, and made of one repeated letter so that any leak into the log
        // can be found by searching for "xxxx".
        const QString longToken(20'000, u'x');
        QTest::newRow("session not JSON") << u"{oops"_s << goodUser;
        // An entry that exists but is empty is not the same as no entry: it counts as damaged, so
        // it is logged and removed.
        QTest::newRow("session empty") << QString() << goodUser;
        QTest::newRow("session without refresh") << u"{\"access\":\"x\"}"_s << goodUser;
        QTest::newRow("session refresh not text")
            << u"{\"access\":\"x\",\"refresh\":1}"_s << goodUser;
        // Both fields are present and are text, yet the entry is still refused, because empty
        // tokens make no session.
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
        // Entries that QJsonDocument read (the user's reader used it) are as damaged as the rest.
        // They are kept as text, which has no byte order mark to carry.
        const QByteArray byteOrderMark = "\xef\xbb\xbf";
        // Adds one row for each name and text the shared helper returns; the prefix given to the
        // name also tells the test which entry is damaged.
        for (const auto& [name, text] :
             test::strictReaderRefusals(goodSession.toUtf8(), "\"access\":\"x.y.z\"")) {
            if (!text.startsWith(byteOrderMark)) {
                QTest::newRow(QByteArray("session with " + name).constData())
                    << QString::fromUtf8(text) << goodUser;
            }
        }
        for (const auto& [name, text] :
             test::strictReaderRefusals(goodUser.toUtf8(), "\"email\":\"admin@corvane.example\"")) {
            if (!text.startsWith(byteOrderMark)) {
                QTest::newRow(QByteArray("user with " + name).constData())
                    << goodSession << QString::fromUtf8(text);
            }
        }
    }
    void unreadableEntriesReadAsAbsentAndAreRemoved() {
        QFETCH(QString, session);
        QFETCH(QString, user);
        const bool sessionDamaged = !QByteArray(QTest::currentDataTag()).startsWith("user");
        QVERIFY(!test::await(_secrets->write(u"session"_s, session)).error);
        {
            // The inner scope destroys this `QSettings`, which writes its values out, before the
            // provider opens the same file.
            QSettings settings(_dir.filePath(u"velmo.ini"_s), QSettings::IniFormat);
            settings.setValue(u"user"_s, user);
            // Planted as true in every row, to show that dropping a damaged entry leaves the flag
            // alone.
            settings.setValue(u"isAuthorized"_s, true);
        }
        QStringList log;
        std::unique_ptr<SharedPreferencesProvider> store;
        {
            // Captures only what is logged during opening, so the count below is not disturbed by
            // the setup or by later reads.
            test::LogCapture capture(&log);
            store = open();
        }
        QCOMPARE(log.size(), 1);  // said once, without the entry's content
        QVERIFY(!log.first().contains(u"oops"_s) && !log.first().contains(u"xxxx"_s));

        // The damaged entry reads as absent and is gone from its store; the other one stays.
        QCOMPARE(store->getSession().has_value(), !sessionDamaged);
        QCOMPARE(store->getUser().has_value(), sessionDamaged);
        // This follows the user, not the session. With a damaged session the user survives and the
        // answer is true; with a damaged user it is false, although the session and the flag are
        // both still there.
        QCOMPARE(store->isAllSetForLogin(), sessionDamaged);
        QVERIFY(store->isAuthorized());
        QCOMPARE(test::awaitValue(_secrets->read(u"session"_s)).has_value(), !sessionDamaged);
        // The key itself must be gone from the file, not merely left with an empty value.
        QCOMPARE(settingsFile().contains("user="), sessionDamaged);

        // A later run finds nothing left to complain about.
        log.clear();
        {
            test::LogCapture capture(&log);
            // The returned provider is dropped at once, since only the messages from opening it
            // matter.
            open();
        }
        QVERIFY(log.isEmpty());
    }

    // What this program wrote, the next run reads back as it was: the stored user's text is
    // strict JSON whatever the user holds.
    void aStoredUserReadsBackAsItWas_data() {
        // A `User` can be a column type only because it is declared to Qt's type system at the
        // top.
        QTest::addColumn<domain::User>("stored");
        domain::User quotes = user();
        quotes.firstName = u"O\"l\\g/a"_s;
        domain::User controls = user();
        controls.lastName = u"line\nbreak\ttab\u0001end"_s;
        domain::User scripts = user();
        // The emoji lies outside the 16-bit range, so `QString` holds it as two code units that
        // must stay together.
        scripts.firstName = u"Ольга 😀"_s;
        scripts.officeAddress = u"東京"_s;
        domain::User large = user();
        // This is 2 to the power of 53, up to which a double holds every whole number exactly; an
        // identifier that passes through a JSON double still survives here.
        large.hrmId = Q_INT64_C(9007199254740992);
        large.id = -1;
        domain::User full = user();
        full.id = 42;
        full.patronymic = u"Ivanovna"_s;
        full.jobTitle = u"Engineer"_s;
        full.department = u"Platform"_s;
        full.linkProfilePictureMini = u"https://img.example/o_s.png?size=64&v=2"_s;
        QTest::newRow("quotes and backslashes") << quotes;
        QTest::newRow("control characters") << controls;
        QTest::newRow("other scripts") << scripts;
        QTest::newRow("the largest whole numbers") << large;
        QTest::newRow("optional parts given") << full;
    }
    void aStoredUserReadsBackAsItWas() {
        QFETCH(domain::User, stored);
        // Two separate providers are used, so the user must travel through the file and cannot be
        // answered from memory.
        QVERIFY(test::awaitValue(open()->setUser(stored)));
        QCOMPARE(open()->getUser(), stored);
    }

    void withoutACredentialStoreTheSessionLastsThisRunOnly() {
        // Opening must succeed even though every call to this store throws; the provider reports
        // the condition through `isSessionVolatile` instead.
        auto store = open(std::make_shared<MissingSecureStore>());
        QVERIFY(store->isSessionVolatile());
        const protocol::authorization::AuthSession session(u"a.b.c"_s, u"d.e.f"_s);
        QVERIFY(!test::awaitValue(store->setSession(session)));  // not persisted, and says so
        // The failed write does not undo the session in memory, so the user stays signed in for
        // this run.
        QCOMPARE(store->getSession(), session);
        QVERIFY(!open(std::make_shared<MissingSecureStore>())->getSession());
        QVERIFY(!settingsFile().contains("a.b.c"));  // never falls back to the clear
    }
};

QTEST_GUILESS_MAIN(TestSharedPreferencesProvider)
#include "test_shared_preferences_provider.moc"
