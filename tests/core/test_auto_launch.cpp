// Start at log-in: the service applies the employee's remembered choice (on by default) through
// the platform registration without waiting for it and survives its failure; the XDG autostart
// entry is quoted per the desktop entry rules, carries the log-in start argument, is written
// atomically, rewritten only when the command changes, and removed when turned off.
#include "core/managers/package_info_manager.h"
#include "core/platform/auto_launch/auto_launch_service.h"
#include "core/platform/auto_launch/linux/xdg_autostart_registration.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

// Drives AutoLaunchService against a fake that records its calls, and XdgAutostartRegistration
// against temporary folders. The service tests share one fake with the service, run setup or
// setEnabled, and then poll the fake's list, because registration may still be under way when the
// service's own task has finished. Settings come from a temporary file, so the choice stored by
// one test can't reach another. The application name set in initTestCase is the "Velmo" in the
// recorded calls. The registration tests await enable and disable directly and look at the
// resulting files or error text.
class RecordingRegistration final : public AutoLaunchRegistration {
public:
    QStringList calls;
    bool fail = false;

    QCoro::Task<void> enable(const QString& appName, const QString& executablePath,
                             const QStringList& arguments) override {
        // Recorded before the failure check, so a refused call is counted too. The parts are
        // joined with plain spaces: "Velmo -> /opt/velmo/velmo --autostart".
        calls << appName + u" -> "_s +
                     QStringList(QStringList{executablePath} + arguments).join(u' ');
        if (fail) {
            // Thrown inside a coroutine, the exception is kept in the task and reaches whoever
            // awaits it, not the code that merely calls enable.
            throw std::runtime_error("access denied");
        }
        // Without a co_return the body would be an ordinary function, and the throw above would
        // hit the caller directly.
        co_return;
    }

    QCoro::Task<void> disable(const QString& appName) override {
        calls << appName + u" removed"_s;
        co_return;
    }
};

// Settings of their own in a temporary folder.
struct TemporarySettings {
    QTemporaryDir folder;
    // Must stay below the folder: the initializer needs its path, and members are destroyed in
    // reverse order, so this reference is released before the folder is deleted.
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(folder.filePath(u"settings.ini"_s), QSettings::IniFormat);
};

// A file that can't be opened reads as empty, so a missing entry shows up as a failed comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestAutoLaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests. The three values are what getAppInfo is expected to
    // return, and the name also appears in each recorded registration call.
    void initTestCase() {
        QCoreApplication::setApplicationName(u"Velmo"_s);
        QCoreApplication::setApplicationVersion(u"1.0.0"_s);
        QCoreApplication::instance()->setProperty("buildNumber", u"15"_s);
    }

    void packageInformationComesFromTheApplication() {
        // The outer parentheses keep the macro from splitting the braced value at its commas.
        QCOMPARE(test::awaitValue(PackageInfoManager::getAppInfo()),
                 (AppInfo{u"Velmo"_s, u"1.0.0"_s, u"15"_s}));
    }

    void setupRegistersWithoutWaiting() {
        TemporarySettings store;
        auto registration = std::make_shared<RecordingRegistration>();
        // The service is a temporary that is gone after this statement, while the call is recorded
        // later, so the pending registration has to work without the service object. The empty
        // third argument is the build folder; with none given, registration goes ahead.
        const auto outcome = test::await(
            AutoLaunchService(registration, u"/opt/velmo/velmo"_s, {}, store.settings).setup());
        QVERIFY(outcome.finished && !outcome.error);
        QVERIFY(registration->calls.isEmpty());  // started, not awaited
        // Keeps the event loop running until the started registration has recorded its call or the
        // time limit passes.
        QTRY_COMPARE(registration->calls, QStringList{u"Velmo -> /opt/velmo/velmo --autostart"_s});
    }

    // Both services share one fake, so the counts add up: one call from turning off, a second from
    // the next run's setup, a third from turning on again. With the choice off, setup doesn't stay
    // idle but calls disable.
    void theChoiceIsRememberedAndApplied() {
        TemporarySettings store;
        auto registration = std::make_shared<RecordingRegistration>();
        AutoLaunchService service(registration, u"/opt/velmo/velmo"_s, {}, store.settings);
        QVERIFY(service.isEnabled());  // on until turned off

        QVERIFY(!test::await(service.setEnabled(false)).error);
        QTRY_COMPARE(registration->calls, QStringList{u"Velmo removed"_s});
        // The next run reads the choice from the settings file and keeps the entry away.
        auto reopened =
            std::make_shared<QSettings>(store.settings->fileName(), QSettings::IniFormat);
        // Qt makes a change visible at once to other QSettings objects on the same file in the
        // same process, so no sync call is needed before this.
        AutoLaunchService nextRun(registration, u"/opt/velmo/velmo"_s, {}, reopened);
        QVERIFY(!nextRun.isEnabled());
        QVERIFY(!test::await(nextRun.setup()).error);
        QTRY_COMPARE(registration->calls.size(), 2);
        QCOMPARE(registration->calls.last(), u"Velmo removed"_s);

        QVERIFY(!test::await(nextRun.setEnabled(true)).error);
        QTRY_COMPARE(registration->calls.size(), 3);
        QCOMPARE(registration->calls.last(), u"Velmo -> /opt/velmo/velmo --autostart"_s);
    }

    void programInItsBuildFolderRegistersNothing() {
        // This test program runs from the build folder, like a developer's run of Velmo.
        QVERIFY(!AutoLaunchService::defaultBuildFolder().isEmpty());
        TemporarySettings store;
        auto registration = std::make_shared<RecordingRegistration>();
        // This is a check as well: QTest fails the test if the announced message never arrives. It
        // has to be announced before setup runs.
        QTest::ignoreMessage(QtInfoMsg,
                             "Start at log-in is not registered for a program in its build folder");
        QVERIFY(
            !test::await(AutoLaunchService(registration, {},
                                           AutoLaunchService::defaultBuildFolder(), store.settings)
                             .setup())
                 .error);
        // A neighbour whose name merely starts like the folder is not inside it.
        const QString folder = u"/work/build"_s;
        QVERIFY(!test::await(AutoLaunchService(registration, u"/work/build-old/velmo"_s, folder,
                                               store.settings)
                                 .setup())
                     .error);
        // The fake served both setups, so a list with just this entry also shows that the first
        // one registered nothing.
        QTRY_COMPARE(registration->calls,
                     QStringList{u"Velmo -> /work/build-old/velmo --autostart"_s});
    }

    // In the first two rows the paths differ as text although they lead to the same directory, so
    // comparing strings alone would miss the match. In the third both carry the link and agree as
    // text.
    void buildFolderReachedThroughALinkRegistersNothing_data() {
        QTest::addColumn<bool>("programThroughLink");
        QTest::addColumn<bool>("folderThroughLink");
        QTest::newRow("program through the link") << true << false;
        QTest::newRow("build folder through the link") << false << true;
        QTest::newRow("both through the link") << true << true;
    }

    void buildFolderReachedThroughALinkRegistersNothing() {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut on Windows, not a link the file system follows");
#endif
        QFETCH(bool, programThroughLink);
        QFETCH(bool, folderThroughLink);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(u"checkout/build"_s));
        // Links in a path can be resolved only if its target exists, so the program is created as
        // an empty file. It is never run.
        QFile program(root.filePath(u"checkout/build/velmo"_s));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        // The link replaces the parent of the build folder: linked/build/velmo and
        // checkout/build/velmo are the same file.
        QVERIFY(QFile::link(root.filePath(u"checkout"_s), root.filePath(u"linked"_s)));
        const QString through = root.filePath(u"linked"_s);
        const QString real = root.filePath(u"checkout"_s);

        TemporarySettings store;
        auto registration = std::make_shared<RecordingRegistration>();
        QTest::ignoreMessage(QtInfoMsg,
                             "Start at log-in is not registered for a program in its build folder");
        // For the first row this gives the program linked/build/velmo and the build folder
        // checkout/build.
        AutoLaunchService service(
            registration, (programThroughLink ? through : real) + u"/build/velmo"_s,
            (folderThroughLink ? through : real) + u"/build"_s, store.settings);
        // The message above is written only where setup stops before registering anything.
        QVERIFY(!test::await(service.setup()).error);
    }

    void registrationFailureIsLoggedOnly() {
        TemporarySettings store;
        auto registration = std::make_shared<RecordingRegistration>();
        registration->fail = true;
        // The text joins the name of the background task with the message of the exception thrown
        // by the fake.
        QTest::ignoreMessage(QtWarningMsg,
                             "Background task start at log-in registration failed: access denied");
        QVERIFY(
            !test::await(
                 AutoLaunchService(registration, u"/opt/velmo/velmo"_s, {}, store.settings).setup())
                 .error);
        QTRY_COMPARE(registration->calls.size(), 1);
    }

    // The expected values are C++ literals, which double each backslash once more. In the entry
    // itself a quote in the path becomes two backslashes and a quote, and a single backslash
    // becomes four.
    void execValueQuotesAndEscapes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/opt/velmo/velmo"_s << u"\"/opt/velmo/velmo\""_s;
        QTest::newRow("spaces") << u"/home/ann/My Apps/velmo"_s << u"\"/home/ann/My Apps/velmo\""_s;
        // Inside quotes ", `, $ and \ take a backslash, which the string level doubles again.
        QTest::newRow("shell characters")
            << u"/opt/a\"b`c$d\\e/velmo"_s << u"\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/velmo\""_s;
        // In an Exec value a percent sign starts a field code, so a literal one is written twice:
        // 100% becomes 100%%.
        QTest::newRow("percent is not a field code")
            << u"/opt/100%/velmo"_s << u"\"/opt/100%%/velmo\""_s;
    }
    void execValueQuotesAndEscapes() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartRegistration::execValue(path), exec);
    }

    // Takes one entry through its whole life, so the steps depend on their order: each starts from
    // the file the previous one left.
    void entryIsWrittenAndFollowsTheProgram() {
        QTemporaryDir config;
        const QString folder = config.filePath(u"autostart"_s);  // created on demand
        XdgAutostartRegistration registration(folder);
        const QStringList login{u"--autostart"_s};
        QVERIFY(!test::await(registration.enable(u"Velmo"_s, u"/opt/velmo/velmo"_s, login)).error);
        const QString entry = folder + u"/Velmo.desktop"_s;
        // Compared byte for byte, so key order and the final line break count. The argument gets
        // quotes of its own, separate from the program's.
        QCOMPARE(readFile(entry), QByteArray("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=Velmo\n"
                                             "Exec=\"/opt/velmo/velmo\" \"--autostart\"\n"
                                             "Terminal=false\n"
                                             "X-GNOME-Autostart-enabled=true\n"));

        // An unchanged entry is left alone...
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
        {
            // Setting a file time needs an open file. ReadWrite keeps the content, where WriteOnly
            // alone would empty it and force a rewrite. The block closes the file before the next
            // enable.
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(!test::await(registration.enable(u"Velmo"_s, u"/opt/velmo/velmo"_s, login)).error);
        // A rewrite would move the time forward by a day. Whole seconds are compared because a
        // file system may store times more coarsely than QDateTime.
        QCOMPARE(QFileInfo(entry).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

        // ...a moved program is followed...
        QVERIFY(
            !test::await(registration.enable(u"Velmo"_s, u"/home/ann/velmo/velmo"_s, login)).error);
        QVERIFY(readFile(entry).contains("Exec=\"/home/ann/velmo/velmo\" \"--autostart\"\n"));
        // A single file means the new command replaced the old entry and no temporary file was
        // left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"Velmo.desktop"_s});

        // ...and turning it off removes the entry, twice over without complaint.
        QVERIFY(!test::await(registration.disable(u"Velmo"_s)).error);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!test::await(registration.disable(u"Velmo"_s)).error);
    }

    // The name becomes a file name, so "../Velmo" would lead out of the folder. A line break in
    // the path would end the Exec line and turn "Hidden=true" into a key of its own.
    void unusableInputFailsClearly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("name with a folder") << u"../Velmo"_s << u"/opt/velmo/velmo"_s;
        QTest::newRow("hidden name") << u".Velmo"_s << u"/opt/velmo/velmo"_s;
        QTest::newRow("empty name") << QString() << u"/opt/velmo/velmo"_s;
        QTest::newRow("relative path") << u"Velmo"_s << u"velmo"_s;
        QTest::newRow("line break in path") << u"Velmo"_s << u"/opt/velmo\nHidden=true"_s;
    }
    void unusableInputFailsClearly() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QTemporaryDir config;
        XdgAutostartRegistration registration(config.path());
        const auto outcome = test::await(registration.enable(name, path, {}));
        // Only the common prefix is compared, so the rest of the message may differ from row to
        // row.
        QVERIFY(test::errorMessage(outcome.error).startsWith(u"Autostart entry: "_s));
        QVERIFY(QDir(config.path()).isEmpty());
    }

    // A plain file at the folder's path stops its creation whatever rights the user has, which a
    // read-only parent would not do for root.
    void unwritableFolderFailsClearly() {
        QTemporaryDir config;
        const QString blocked = config.filePath(u"autostart"_s);
        QFile file(blocked);  // a file where the folder should be
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        XdgAutostartRegistration registration(blocked);
        const auto outcome =
            test::await(registration.enable(u"Velmo"_s, u"/opt/velmo/velmo"_s, {}));
        QVERIFY(test::errorMessage(outcome.error).contains(u"cannot create the folder"_s));
    }

    // The XDG rules accept only absolute paths here, so "cfg" gives the same folder as no value at
    // all.
    void autostartFolderFollowsXdgConfigHome_data() {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("set") << QByteArray("/tmp/cfg") << u"/tmp/cfg/autostart"_s;
        QTest::newRow("relative is ignored")
            << QByteArray("cfg") << QDir::homePath() + u"/.config/autostart"_s;
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + u"/.config/autostart"_s;
    }
    void autostartFolderFollowsXdgConfigHome() {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, folder);
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // An empty value in a row stands for a variable that isn't set.
        if (configHome.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", configHome);
        }
        const QString actual = XdgAutostartRegistration::defaultAutostartFolder();
        // Written back before the comparison, because QCOMPARE leaves the function on a mismatch
        // and the environment is shared by the whole process.
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(actual, folder);
    }
};

// Creates the QCoreApplication that initTestCase sets its property on, without needing a display.
QTEST_GUILESS_MAIN(TestAutoLaunch)
#include "test_auto_launch.moc"
