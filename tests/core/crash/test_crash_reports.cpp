// Crash reports on Linux: a child process of this test installs the handler and dies of a fault,
// an abort or a fatal error; its report names the version, the signal and the frames. Then the
// next start's side: the newest report not yet offered, offered once, and old ones pruned.
#include "core/crash/crash_reports.h"
#include "core/logging/app_log.h"
#include "core/platform/device_info/device_info.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

using namespace velmo;
using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

// The child's part: `test_crash_reports --crash-child MODE FOLDER`.
[[noreturn]] void crashChild(const char* mode, const char* folder) {
    AppLog::Options options;
    options.folder = QString::fromLocal8Bit(folder);
    options.toStandardError = false;
    AppLog::install(options);
    CrashReports::install(options.folder, u"1.4.0"_s, u"27"_s);
    if (std::strcmp(mode, "fault") == 0) {
        // Not null: the undefined-behaviour checker would stop at a null pointer first.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault is the point
        *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(mode, "fatal") == 0) {
        qFatal("The scope stack is empty where a scope was expected");
    } else if (std::strcmp(mode, "uncaught") == 0) {
        throw std::runtime_error("no scope of that type");
    }
    std::_Exit(0);
}

bool onWindows() {
    return currentOperatingSystem() == OperatingSystem::windows;
}

QString crashReportIn(const QString& folder) {
    const QStringList names = QDir(folder).entryList({u"crash-*.txt"_s}, QDir::Files);
    if (names.size() != 1) {
        return {};
    }
    QFile file(QDir(folder).filePath(names.first()));
    // Windows writes its line ends.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                            : QString();
}

void writeReport(const QString& folder, const QString& name, const QByteArray& text) {
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

class TestCrashReports : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private Q_SLOTS:
    void reportOfACrash_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("facts");
        if (onWindows()) {
            // An abort ends the process itself after the report; a fatal error is recorded
            // under Velmo's own code before Qt fails fast, which no handler sees.
            const QString aborted = u"Exception: 0x40000015"_s;
            const QString fatal = u"Exception: 0xe0564c4d"_s;
            QTest::newRow("fault")
                << u"fault"_s << QStringList{u"Exception: 0xc0000005"_s, u"(writing 0x10)"_s};
            QTest::newRow("abort") << u"abort"_s << QStringList{aborted};
            QTest::newRow("fatal error")
                << u"fatal"_s
                << QStringList{
                       fatal,
                       u"Fatal error: The scope stack is empty where a scope was expected"_s};
            QTest::newRow("exception nobody caught")
                << u"uncaught"_s
                << QStringList{fatal,
                               u"Fatal error: An exception nobody caught ended the program: no "
                               u"scope of that type"_s};
            return;
        }
        QTest::newRow("fault") << u"fault"_s
                               << QStringList{u"Signal: 11 SIGSEGV (invalid memory access)"_s,
                                              u"Address: 0x10"_s};
        QTest::newRow("abort") << u"abort"_s << QStringList{u"Signal: 6 SIGABRT (aborted)"_s};
        QTest::newRow("fatal error")
            << u"fatal"_s
            << QStringList{u"Signal: 6 SIGABRT (aborted)"_s,
                           u"Fatal error: The scope stack is empty where a scope was expected"_s};
        QTest::newRow("exception nobody caught")
            << u"uncaught"_s
            << QStringList{
                   u"Signal: 6 SIGABRT (aborted)"_s,
                   u"Fatal error: An exception nobody caught ended the program: no scope of "
                   u"that type"_s};
    }

    void reportOfACrash() {
        QFETCH(QString, mode);
        QFETCH(QStringList, facts);
        const QString folder = _dir.filePath(mode);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--crash-child"_s, mode, folder});
        QVERIFY(child.waitForFinished(30000));
        // Linux: the handler hands the signal on, so the process still ends by it. Windows: an
        // exception ends it by its code, an abort with 3 as the runtime's abort does, a fatal
        // error by Qt's fail-fast status.
        if (onWindows() && mode == u"abort"_s) {
            QCOMPARE(child.exitCode(), 3);
        } else if (onWindows() && mode != u"fault"_s) {
            QCOMPARE(quint32(child.exitCode()), quint32(0xC0000602));
        } else {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        }

        const QString report = crashReportIn(folder);
        QVERIFY2(!report.isEmpty(), "exactly one report");
        const QString system = onWindows() ? u"Windows"_s : u"Linux"_s;
        QVERIFY2(report.startsWith(u"Velmo 1.4.0 (build 27) ended with a crash on "_s + system +
                                   u"\n"_s),
                 qPrintable(report));
        QVERIFY(QRegularExpression(u"\nTime: 20\\d\\d-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\n"_s)
                    .match(report)
                    .hasMatch());
        QVERIFY(QRegularExpression(u"\nProcess: [1-9]\\d*\n"_s).match(report).hasMatch());
        for (const auto& fact : facts) {
            QVERIFY2(report.contains(fact), qPrintable(fact + u"\n---\n"_s + report));
        }
        if (onWindows()) {
            // The stacks are in the minidump beside the text.
            QFile dump(QDir(folder).filePath(
                QDir(folder).entryList({u"crash-*.dmp"_s}, QDir::Files).value(0)));
            QVERIFY2(dump.open(QIODevice::ReadOnly) && dump.read(4) == "MDMP", qPrintable(report));
        } else {
            // A backtrace of several frames through this program.
            const auto backtrace = report.mid(report.indexOf(u"Backtrace:\n"_s));
            QVERIFY2(backtrace.count(u"test_crash_reports"_s) >= 2, qPrintable(report));
        }

        // The log got the fatal message before the end, as a line of its own.
        if (mode == u"fatal"_s) {
            QFile log(QDir(folder).filePath(u"velmo.log"_s));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains(" FATAL default: The scope stack is empty"));
        }
    }

    void theNewestReportIsOfferedOnce() {
        const QString folder = _dir.filePath(u"offers"_s);
        QVERIFY(QDir().mkpath(folder));
        QSettings settings(_dir.filePath(u"settings.ini"_s), QSettings::IniFormat);
        QVERIFY(!CrashReports::unoffered(folder, settings));

        writeReport(folder, u"crash-20261201T080000Z-11.txt"_s, "older");
        writeReport(folder, u"crash-20261217T131457Z-42.txt"_s, "Velmo 1.4.0\r\nSignal: 11\r\n");
        writeReport(folder, u"velmo.log"_s, "not a report");
        const auto report = CrashReports::unoffered(folder, settings);
        QVERIFY(report);
        QCOMPARE(QFileInfo(report->path).fileName(), u"crash-20261217T131457Z-42.txt"_s);
        QCOMPARE(report->text, u"Velmo 1.4.0\nSignal: 11\n"_s);

        CrashReports::markOffered(*report, settings);
        QVERIFY(!CrashReports::unoffered(folder, settings));
        // A later crash is offered again.
        writeReport(folder, u"crash-20261218T090000Z-7.txt"_s, "next");
        QCOMPARE(CrashReports::unoffered(folder, settings)->text, u"next"_s);
    }

    void onlyTheNewestReportsAreKept() {
        const QString folder = _dir.filePath(u"prune"_s);
        QVERIFY(QDir().mkpath(folder));
        for (int day = 10; day < 18; ++day) {
            writeReport(folder, u"crash-202612%1T080000Z-1.txt"_s.arg(day), "r");
            writeReport(folder, u"crash-202612%1T080000Z-1.dmp"_s.arg(day), "MDMP");
        }
        writeReport(folder, u"velmo.log"_s, "kept");
        CrashReports::prune(folder);
        QStringList expected{u"velmo.log"_s};
        for (int day = 18 - CrashReports::kept; day < 18; ++day) {
            expected << u"crash-202612%1T080000Z-1.dmp"_s.arg(day)
                     << u"crash-202612%1T080000Z-1.txt"_s.arg(day);
        }
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    }
};

// One child mode ends in an uncaught exception on purpose.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--crash-child") == 0) {
        crashChild(argv[2], argv[3]);
    }
    QCoreApplication application(argc, argv);
    TestCrashReports test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_reports.moc"
