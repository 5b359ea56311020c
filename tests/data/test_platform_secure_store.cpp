// The platform's credential store: the one-time move of the session from the name an earlier
// version used, and (on Windows, here under Wine) Credential Manager's real entries: Velmo's own
// names, kept on this computer only, a foreign "session" left alone.
#include "data/preferences/platform_secure_store.h"
#include "data/preferences/secure_store.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QTest>

#ifdef Q_OS_WIN
#include "core/platform/windows/credentials.h"

#include <QCryptographicHash>

#include <cstring>
#include <string>

#include <windows.h>

#include <wincred.h>
#endif

using namespace velmo::data;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

const QString ours = u"{\"access\":\"h.a.s\",\"refresh\":\"h.r.s\"}"_s;

bool isOurs(const QString& value) {
    return value.startsWith(u"{\"access\""_s);
}

// A store whose writes fail, as a locked or full one does.
class UnwritableStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override {
        throw SecureStoreError("The entry cannot be written");
        co_return;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
};

}  // namespace

class TestPlatformSecureStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void movesOnlyOurSessionAndOnlyOnce_data() {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("moved");
        QTest::newRow("ours, nothing new yet") << ours << QString() << true;
        QTest::newRow("another program's entry") << u"hunter2"_s << QString() << false;
        QTest::newRow("already moved") << ours << u"{\"access\":\"new\"}"_s << false;
        QTest::newRow("nothing to move") << QString() << QString() << false;
    }
    void movesOnlyOurSessionAndOnlyOnce() {
        QFETCH(QString, legacy);
        QFETCH(QString, current);
        QFETCH(bool, moved);
        MemorySecureStore legacyStore;
        MemorySecureStore currentStore;
        if (!legacy.isNull()) {
            QVERIFY(!await(legacyStore.write(u"session"_s, legacy)).error);
        }
        if (!current.isNull()) {
            QVERIFY(!await(currentStore.write(u"session"_s, current)).error);
        }

        auto move = await(moveLegacySecret(legacyStore, currentStore, u"session"_s, isOurs));
        QVERIFY(move.finished && !move.error);
        QCOMPARE(*move.value, moved);

        const auto left = await(legacyStore.read(u"session"_s)).value.value_or(std::nullopt);
        const auto now = await(currentStore.read(u"session"_s)).value.value_or(std::nullopt);
        QCOMPARE(now.value_or(QString()), moved ? legacy : current);
        // Moved means gone from the old name; anything not moved stays exactly as it was.
        QCOMPARE(left.value_or(QString()), moved ? QString() : legacy);
    }

    void aFailedWriteKeepsTheSessionWhereItWas() {
        MemorySecureStore legacyStore;
        UnwritableStore currentStore;
        QVERIFY(!await(legacyStore.write(u"session"_s, ours)).error);
        auto move = await(moveLegacySecret(legacyStore, currentStore, u"session"_s, isOurs));
        QVERIFY(move.finished && !move.error);
        QVERIFY(!*move.value);
        QCOMPARE(awaitValue(legacyStore.read(u"session"_s)).value_or(QString()), ours);
    }

#ifdef Q_OS_WIN
    // An earlier version's session, written as QtKeychain wrote it (bare names, persisted for the
    // enterprise), beside nothing of the new names: opening the store moves it to Velmo's own
    // names, kept on this computer, and the old entries go.
    void credentialManagerKeepsVelmosOwnNamesOnThisComputer() {
        QCoreApplication::setOrganizationName(u"Corvane"_s);
        QCoreApplication::setApplicationName(u"Velmo"_s);
        clearCredentials();
        // Longer than one entry: an old head with its parts.
        const QString session =
            u"{\"access\":\""_s + QString(3000, u'a') + u"\",\"refresh\":\"h.r.s\"}"_s;
        writeLegacy(session);

        auto opened = await(openPlatformSecureStore(u"session"_s, isOurs));
        QVERIFY(opened.finished && !opened.error);
        auto store = *opened.value;
        const auto read = await(store->read(u"session"_s));
        QVERIFY2(read.value, qPrintable(errorMessage(read.error)));
        QCOMPARE(read.value->value_or(QString()), session);

        const auto names = credentialNames();
        QVERIFY2(names.contains(u"Corvane Velmo/session"_s), qPrintable(names.join(u", "_s)));
        QVERIFY(names.contains(u"Corvane Velmo/session.part1"_s));
        QVERIFY(!names.contains(u"session"_s) && !names.contains(u"session.part1"_s));
        PCREDENTIALW credential = nullptr;
        QVERIFY(CredReadW(L"Corvane Velmo/session", CRED_TYPE_GENERIC, 0, &credential));
        QCOMPARE(credential->Persist, DWORD(CRED_PERSIST_LOCAL_MACHINE));
        CredFree(credential);
        clearCredentials();
    }

    void aForeignSessionCredentialSurvives() {
        QCoreApplication::setOrganizationName(u"Corvane"_s);
        QCoreApplication::setApplicationName(u"Velmo"_s);
        clearCredentials();
        QCOMPARE(velmo::core::windows_platform::writeCredential(L"session", "not velmo's"), 0L);

        auto opened = await(openPlatformSecureStore(u"session"_s, isOurs));
        QVERIFY(opened.finished && !opened.error);
        const auto read = await((*opened.value)->read(u"session"_s));
        QVERIFY2(read.value, qPrintable(errorMessage(read.error)));
        QVERIFY(!read.value->has_value());
        std::optional<std::string> foreign;
        QCOMPARE(velmo::core::windows_platform::readCredential(L"session", foreign), 0L);
        QCOMPARE(foreign.value_or(std::string()), std::string("not velmo's"));
        clearCredentials();
    }

private:
    static void writeLegacy(const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        const QByteArray first = utf8.left(2560);
        const QByteArray second = utf8.mid(2560);
        const QByteArray head = "velmo-parts/1 2 " + QByteArray::number(utf8.size()) + ' ' +
                                QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
        writeEnterprise(L"session.part1", first);
        writeEnterprise(L"session.part2", second);
        writeEnterprise(L"session", head);
    }

    static void writeEnterprise(const wchar_t* name, QByteArray blob) {
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = const_cast<wchar_t*>(name);
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        QVERIFY(CredWriteW(&credential, 0));
    }

    // Read a character at a time: Wine 8 packs the entries it enumerates without aligning
    // them, and Qt's UTF-16 reader expects aligned text.
    static QString targetName(const CREDENTIALW* credential) {
        const auto* bytes = reinterpret_cast<const char*>(credential->TargetName);
        std::u16string name;
        for (char16_t c = 0;; bytes += sizeof c) {
            std::memcpy(&c, bytes, sizeof c);
            if (c == 0) {
                return QString::fromStdU16String(name);
            }
            name += c;
        }
    }

    // The names of the credentials that start with "session" or Velmo's own prefix. (A filter
    // of each: Wine 8 fails when asked for every credential.)
    static QStringList credentialNames() {
        QStringList names;
        for (const wchar_t* filter : {L"session*", L"Corvane Velmo/*"}) {
            DWORD count = 0;
            PCREDENTIALW* credentials = nullptr;
            if (CredEnumerateW(filter, 0, &count, &credentials)) {
                for (DWORD i = 0; i < count; ++i) {
                    names.append(targetName(credentials[i]));
                }
                CredFree(credentials);
            }
        }
        return names;
    }

    static void clearCredentials() {
        for (const QString& name : credentialNames()) {
            CredDeleteW(reinterpret_cast<LPCWSTR>(name.utf16()), CRED_TYPE_GENERIC, 0);
        }
    }
#endif
};

QTEST_GUILESS_MAIN(TestPlatformSecureStore)
#include "test_platform_secure_store.moc"
