// The folder installers are downloaded to, and its cleaning, against what another user on the
// same computer can plant: a link to one of the employee's folders, a folder of their own, a
// link swapped in where a folder was. Only old folders this program made, owned by this user,
// go; everything else and every link's target stay as they were.
#include "core/logging/rotating_log_file.h"
#include "core/platform/platform_files.h"
#include "core/platform/private_folder.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo::core;
using namespace velmo::update;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr uid_t nobody = 65534;

void write(const QString& path, const QByteArray& bytes = "keep") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Two days old, as the entry itself says (a link's own time, not its target's).
void backDate(const QString& path) {
    const timespec old[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
}

std::chrono::system_clock::time_point dayAgo() {
    return std::chrono::system_clock::now() - std::chrono::hours(24);
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

}  // namespace

class TestPrivateFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void downloadsGoToThisUsersCacheNotTheSharedTemporaryFolder() {
        QCoreApplication::setApplicationName(u"Velmo"_s);
        const QString root = Updater::defaultDownloadRoot();
        QVERIFY(!root.startsWith(QDir::tempPath() + u'/'));
        QVERIFY(root.startsWith(QDir::homePath() + u'/') ||
                root.startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
    }

    void ensureMakesAFolderOnlyThisUserEnters() {
        QTemporaryDir base;
        const QString path = base.filePath(u"cache/updates"_s);
        QString error;
        QVERIFY2(PrivateFolder::ensure(path, &error), qPrintable(error));
        QCOMPARE(modeOf(path) & 0777, mode_t(0700));

        // Loosened by someone: tightened again.
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0777), 0);
        QVERIFY(PrivateFolder::ensure(path, &error));
        QCOMPARE(modeOf(path) & 0777, mode_t(0700));
    }

    // What Velmo keeps of the employee outside the credential store, loosened by someone or
    // made under a lax umask: the log folder and the settings come out for this user alone.
    void theLogAndTheSettingsAreThisUsersAlone() {
        QTemporaryDir base;
        const QString logs = base.filePath(u"state/velmo/logs"_s);
        QVERIFY(QDir().mkpath(logs));
        QCOMPARE(chmod(QFile::encodeName(logs).constData(), 0755), 0);
        RotatingLogFile log(logs);
        QVERIFY(!log.open());
        QCOMPARE(modeOf(logs) & 0777, mode_t(0700));

        const QString settings = base.filePath(u"config/Corvane/Velmo.conf"_s);
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        write(settings, "[General]\nstartAtLogin=false\n");
        QCOMPARE(chmod(QFile::encodeName(QFileInfo(settings).path()).constData(), 0755), 0);
        QCOMPARE(chmod(QFile::encodeName(settings).constData(), 0644), 0);
        makeSettingsPrivate(settings);
        QCOMPARE(modeOf(QFileInfo(settings).path()) & 0777, mode_t(0700));
        QCOMPARE(modeOf(settings) & 0777, mode_t(0600));
    }

    void ensureRefusesALinkOrAnotherUsersFolder() {
        QTemporaryDir base;
        const QString victim = base.filePath(u"documents"_s);
        QVERIFY(QDir().mkdir(victim));
        const mode_t before = modeOf(victim);
        QVERIFY(QFile::link(victim, base.filePath(u"updates"_s)));
        QString error;
        QVERIFY(!PrivateFolder::ensure(base.filePath(u"updates"_s), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(modeOf(victim), before);

        if (geteuid() != 0) {
            QSKIP("making another user's folder needs root");
        }
        const QString foreign = base.filePath(u"foreign"_s);
        QVERIFY(QDir().mkdir(foreign));
        QCOMPARE(chown(QFile::encodeName(foreign).constData(), nobody, nobody), 0);
        QVERIFY(!PrivateFolder::ensure(foreign, &error));
        QCOMPARE(error, u"it belongs to another user"_s);
    }

    void cleaningRemovesOnlyOurOldFoldersAndFollowsNoLink() {
        QTemporaryDir base;
        const QString root = base.filePath(u"updates"_s);
        QString error;
        QVERIFY(PrivateFolder::ensure(root, &error));
        QDir dir(root);

        // The employee's own folder, elsewhere, that planted links point at.
        const QString victim = base.filePath(u"documents"_s);
        QVERIFY(QDir().mkdir(victim));
        write(victim + u"/report.txt"_s);
        QFile::setPermissions(victim + u"/report.txt"_s, QFileDevice::ReadOwner);
        const mode_t reportMode = modeOf(victim + u"/report.txt"_s);

        // Ours and old, with a link inside to the victim: the folder goes, the link as a link.
        QVERIFY(dir.mkdir(u"velmo-update-old"_s));
        write(root + u"/velmo-update-old/velmo-setup.run"_s);
        QVERIFY(dir.mkdir(u"velmo-update-old/nested"_s));
        QVERIFY(QFile::link(victim, root + u"/velmo-update-old/nested/link"_s));
        backDate(root + u"/velmo-update-old"_s);
        // Ours but recent: a download that may still be running.
        QVERIFY(dir.mkdir(u"velmo-update-new"_s));
        // A back-dated link with our name, to the victim.
        QVERIFY(QFile::link(victim, root + u"/velmo-update-link"_s));
        backDate(root + u"/velmo-update-link"_s);
        // Something else of the user's.
        QVERIFY(dir.mkdir(u"other-old"_s));
        backDate(root + u"/other-old"_s);
        const bool asRoot = geteuid() == 0;
        if (asRoot) {
            QVERIFY(dir.mkdir(u"velmo-update-foreign"_s));
            write(root + u"/velmo-update-foreign/theirs"_s);
            QCOMPARE(chown(QFile::encodeName(root + u"/velmo-update-foreign"_s).constData(), nobody,
                           nobody),
                     0);
            backDate(root + u"/velmo-update-foreign"_s);
        }

        QCOMPARE(PrivateFolder::removeOld(root, u"velmo-update-"_s, dayAgo()), 1);

        QStringList left =
            dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QStringList expected{u"other-old"_s, u"velmo-update-link"_s, u"velmo-update-new"_s};
        if (asRoot) {
            expected.insert(1, u"velmo-update-foreign"_s);
            QVERIFY(QFile::exists(root + u"/velmo-update-foreign/theirs"_s));
        }
        QCOMPARE(left, expected);
        QVERIFY(QFileInfo(root + u"/velmo-update-link"_s).isSymLink());
        // The victim's folder and file are as they were, read-only included.
        QCOMPARE(QDir(victim).entryList(QDir::Files), QStringList{u"report.txt"_s});
        QCOMPARE(modeOf(victim + u"/report.txt"_s), reportMode);
    }

    void cleaningARootThatIsALinkDoesNothing() {
        QTemporaryDir base;
        const QString victim = base.filePath(u"documents"_s);
        QVERIFY(QDir().mkpath(victim + u"/velmo-update-x"_s));
        backDate(victim + u"/velmo-update-x"_s);
        QVERIFY(QFile::link(victim, base.filePath(u"updates"_s)));
        QCOMPARE(
            PrivateFolder::removeOld(base.filePath(u"updates"_s), u"velmo-update-"_s, dayAgo()), 0);
        QVERIFY(QFileInfo::exists(victim + u"/velmo-update-x"_s));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "test_private_folder.moc"
