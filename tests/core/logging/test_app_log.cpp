// The log file as support reads it: the line format, rotation at the size limit, a folder that
// cannot be written and a full disk (the program goes on, saying so once), the last lines for the
// diagnostics report, the debug switch, and what the last guard hides.
#include "core/config/app_config.h"
#include "core/logging/app_log.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_redaction.h"
#include "core/logging/log_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <unistd.h>
#include <cstdio>

using namespace velmo;
using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Standard error, caught in a file while the object lives.
class CapturedStandardError {
public:
    CapturedStandardError() {
        std::fflush(stderr);
        _saved = dup(STDERR_FILENO);
        _file = std::tmpfile();
        dup2(fileno(_file), STDERR_FILENO);
    }
    ~CapturedStandardError() { restore(); }

    QByteArray take() {
        restore();
        std::rewind(_file);
        QByteArray text;
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), _file)) > 0) {
            text.append(buffer, static_cast<qsizetype>(count));
        }
        return text;
    }

private:
    void restore() {
        if (_saved >= 0) {
            std::fflush(stderr);
            dup2(_saved, STDERR_FILENO);
            close(_saved);
            _saved = -1;
        }
    }
    int _saved = -1;
    std::FILE* _file = nullptr;
};

}  // namespace

class TestAppLog : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QString logFolder() const { return _dir.filePath(u"logs"_s); }

    static AppLog::Options options(const QString& folder, qint64 maxBytes = 1024 * 1024,
                                   int files = 5) {
        AppLog::Options options;
        options.folder = folder;
        options.limits = {maxBytes, files};
        options.toStandardError = false;
        return options;
    }

private Q_SLOTS:
    void cleanup() {
        AppLog::uninstall();
        clearLogSecrets();
        QDir(logFolder()).removeRecursively();
    }

    void lineFormat_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray("velmo.rpc") << u"Failed call"_s
                              << QByteArray(
                                     "2026-12-17T13:14:57.045Z INFO  velmo.rpc: Failed call\n");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("velmo.update") << u"x"_s
                                 << QByteArray("2026-12-17T13:14:57.045Z WARN  velmo.update: x\n");
        QTest::newRow("error") << int(QtCriticalMsg) << QByteArray("velmo.app") << u"x"_s
                               << QByteArray("2026-12-17T13:14:57.045Z ERROR velmo.app: x\n");
        QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("velmo.stream") << u"x"_s
                               << QByteArray("2026-12-17T13:14:57.045Z DEBUG velmo.stream: x\n");
        QTest::newRow("Qt's own, no category")
            << int(QtWarningMsg) << QByteArray() << u"QObject: x"_s
            << QByteArray("2026-12-17T13:14:57.045Z WARN  default: QObject: x\n");
        // A message cannot start a line of its own: every entry starts with its time.
        QTest::newRow("lines indented")
            << int(QtWarningMsg) << QByteArray("velmo.ui") << u"one\r\ntwo\rthree\n"_s
            << QByteArray("2026-12-17T13:14:57.045Z WARN  velmo.ui: one\n    two\n    three\n");
        QTest::newRow("UTF-8") << int(QtInfoMsg) << QByteArray("velmo.ui") << u"Zürich"_s
                               << QByteArray(
                                      "2026-12-17T13:14:57.045Z INFO  velmo.ui: Z\xc3\xbcrich\n");
    }

    void lineFormat() {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        // A local time is written in UTC.
        const QDateTime at(QDate(2026, 12, 17), QTime(15, 14, 57, 45), QTimeZone(2 * 3600));
        QCOMPARE(AppLog::formatLine(at, QtMsgType(type),
                                    category.isEmpty() ? nullptr : category.constData(), message),
                 line);
    }

    void everyLineReachesTheFileAsItIsLogged() {
        QVERIFY(AppLog::install(options(logFolder())));
        QVERIFY(AppLog::isWritingFile());
        qCWarning(lcRpc) << "first";
        // Already on disk before anything else happens: nothing waits in a buffer.
        QVERIFY(
            readFile(QDir(logFolder()).filePath(u"velmo.log"_s)).contains("velmo.rpc: first\n"));
        qWarning() << "from Qt";
        qCInfo(lcAuth).noquote() << "signed in";
        const QByteArray text = readFile(QDir(logFolder()).filePath(u"velmo.log"_s));
        QCOMPARE(text.count('\n'), 3);
        QVERIFY(text.contains(" WARN  default: from Qt\n"));
        QVERIFY(text.contains(" INFO  velmo.auth: signed in\n"));
    }

    void filesRotateAtTheSizeLimitKeepingTheNewest() {
        constexpr qint64 limit = 400;
        QVERIFY(AppLog::install(options(logFolder(), limit, 3)));
        for (int i = 0; i < 60; ++i) {
            qCInfo(lcApp).noquote() << u"line %1"_s.arg(i, 2, 10, QChar(u'0'));
        }
        const QDir folder(logFolder());
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
                 (QStringList{u"velmo.log"_s, u"velmo.log.1"_s, u"velmo.log.2"_s}));
        QByteArray all;
        for (const QString& name : {u"velmo.log.2"_s, u"velmo.log.1"_s, u"velmo.log"_s}) {
            const QByteArray text = readFile(folder.filePath(name));
            QVERIFY2(text.size() <= limit, qPrintable(name));
            QVERIFY(text.endsWith('\n'));
            all += text;
        }
        // The newest lines, in order, none lost between the files kept; the oldest gone.
        const QList<QByteArray> lines = all.trimmed().split('\n');
        QVERIFY(lines.last().endsWith("line 59"));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QCOMPARE(lines[i].right(2).toInt(), lines[i - 1].right(2).toInt() + 1);
        }
        QVERIFY(!all.contains("line 00"));

        // The diagnostics' last lines run across the files, oldest first.
        const QStringList recent = AppLog::recentLines(static_cast<int>(lines.size() - 2));
        QCOMPARE(recent.size(), lines.size() - 2);
        QVERIFY(recent.first().endsWith(QString::fromUtf8(lines[2].right(7))));
        QVERIFY(recent.last().endsWith(u"line 59"_s));
        QCOMPARE(AppLog::recentLines(3).size(), 3);
    }

    // A folder that cannot be made (its parent is a file, which stops root too): one line on
    // standard error, then the program logs there and goes on.
    void unwritableFolderGoesOnWithoutAFile() {
        QFile blocker(_dir.filePath(u"not-a-folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CapturedStandardError captured;
        QVERIFY(!AppLog::install(options(blocker.fileName() + u"/logs"_s)));
        QVERIFY(!AppLog::isWritingFile());
        qCWarning(lcApp) << "still logging";
        qCWarning(lcApp) << "and again";
        const QByteArray text = captured.take();
        QCOMPARE(text.count("logging goes on without a file"), 1);
        QVERIFY(text.contains("velmo.app: still logging\n"));
        QVERIFY(text.contains("velmo.app: and again\n"));
        QVERIFY(AppLog::recentLines(50).isEmpty());
    }

    // A full disk: the first failed line is said once, the rest goes to standard error.
    void fullDiskGoesOnWithoutAFile() {
        if (!QFile::exists(u"/dev/full"_s)) {
            QSKIP("no /dev/full here");
        }
        QVERIFY(QDir().mkpath(logFolder()));
        QVERIFY(QFile::link(u"/dev/full"_s, QDir(logFolder()).filePath(u"velmo.log"_s)));
        CapturedStandardError captured;
        QVERIFY(AppLog::install(options(logFolder())));
        qCWarning(lcApp) << "lost";
        QVERIFY(!AppLog::isWritingFile());
        qCWarning(lcApp) << "after";
        const QByteArray text = captured.take();
        QCOMPARE(text.count("logging goes on without a file"), 1);
        QVERIFY(text.contains("velmo.app: after\n"));
    }

    void debugLinesAreOffUnlessSwitchedOn_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<bool>("rpc");
        QTest::addColumn<bool>("stream");
        QTest::addColumn<bool>("auth");
        QTest::newRow("default") << QString() << QByteArray() << false << false << false;
        QTest::newRow("setting: one area") << u"rpc"_s << QByteArray() << true << false << false;
        QTest::newRow("environment: all") << QString() << QByteArray("all") << true << true << true;
        QTest::newRow("both add up") << u"rpc"_s << QByteArray(" Stream ") << true << true << false;
        QTest::newRow("nonsense ignored")
            << u"rpc.debug=true;*"_s << QByteArray("=") << false << false << false;
    }

    void debugLinesAreOffUnlessSwitchedOn() {
        QFETCH(QString, setting);
        QFETCH(QByteArray, environment);
        QFETCH(bool, rpc);
        QFETCH(bool, stream);
        QFETCH(bool, auth);
        qputenv(AppLog::debugVariable, environment);
        AppLog::applyDebugSwitch(setting);
        qunsetenv(AppLog::debugVariable);
        QCOMPARE(lcRpc().isDebugEnabled(), rpc);
        QCOMPARE(lcStream().isDebugEnabled(), stream);
        QCOMPARE(lcAuth().isDebugEnabled(), auth);
        QVERIFY(lcAuth().isInfoEnabled() && lcAuth().isWarningEnabled());
        QLoggingCategory::setFilterRules({});
    }

    void redaction_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("query and fragment")
            << u"GET https://api.corvane.example/a/b?auth=s3cr3t&x=1#frag failed"_s
            << u"GET https://api.corvane.example/a/b?… failed"_s;
        QTest::newRow("user and password")
            << u"proxy http://ann:pa55word@proxy.example:3128/ refused"_s
            << u"proxy http://proxy.example:3128/ refused"_s;
        QTest::newRow("WebSocket address in Qt's words")
            << u"Error transferring wss://h/websocket?auth=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig - server replied"_s
            << u"Error transferring wss://h/websocket?… - server replied"_s;
        QTest::newRow("JWT anywhere")
            << u"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln here"_s << u"token [token] here"_s;
        QTest::newRow("form parameters")
            << u"client_secret=abc-123&refresh_token=r.t&grant_type=refresh_token"_s
            << u"client_secret=[hidden]&refresh_token=[hidden]&grant_type=refresh_token"_s;
        QTest::newRow("JSON members") << uR"({"access_token": "a.b", "expires_in": 300})"_s
                                      << uR"({"access_token":"[hidden]", "expires_in": 300})"_s;
        QTest::newRow("authorization header")
            << u"Authorization: Bearer abc.def-ghi"_s << u"Authorization: Bearer [hidden]"_s;
        QTest::newRow("registered secret")
            << u"secret 4f1c2d9e-aaaa-bbbb in text"_s << u"secret [secret] in text"_s;
        QTest::newRow("ordinary text untouched")
            << u"Update feed https://updates.example/windows/appcast.xml: 404 (code 3)"_s
            << u"Update feed https://updates.example/windows/appcast.xml: 404 (code 3)"_s;
    }

    void redaction() {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        registerLogSecret(u"4f1c2d9e-aaaa-bbbb"_s);
        registerLogSecret(u"short"_s);  // too short to hide
        QCOMPARE(redactForLog(text), logged);
    }

    // The deployment's client secrets stay hidden however many tokens were registered since.
    void clientSecretsOutliveTheTokensRegisteredSince() {
        QFile file(QStringLiteral(VELMO_DEVELOPMENT_CONFIG));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const AppConfig config = AppConfig::fromJson(file.readAll());
        QVERIFY(config.keycloakClientSecret.size() >= 8);
        for (int index = 0; index < 500; ++index) {
            registerLogSecret(u"token-%1-of-a-long-session"_s.arg(index));
        }
        QCOMPARE(redactForLog(u"secret "_s + config.keycloakClientSecret), u"secret [secret]"_s);
    }

    // A cut through a secret would leave its start unrecognised: secrets go first.
    void redactionComesBeforeAnyCut_data() {
        QTest::addColumn<bool>("throughLogSafe");
        QTest::newRow("the log's own cut") << false;
        QTest::newRow("a quoted text's cut") << true;
    }
    void redactionComesBeforeAnyCut() {
        QFETCH(bool, throughLogSafe);
        const QString secret = u"Zq9xK-client-secret-value"_s;
        registerLastingLogSecret(secret);
        QVERIFY(AppLog::install(options(logFolder())));
        const qsizetype limit = throughLogSafe ? 100 : AppLog::longestMessage;
        const QString text = QString(limit - 8, u'x') + secret;
        if (throughLogSafe) {
            qCWarning(lcAuth).noquote() << logSafe(text, limit);
        } else {
            qCWarning(lcAuth).noquote() << text;
        }
        const QByteArray logged = readFile(QDir(logFolder()).filePath(u"velmo.log"_s));
        QVERIFY(logged.contains("xxxx"));
        QVERIFY2(!logged.contains("Zq9xK"), logged.right(80).constData());
    }

    // The handler applies the guard to every line, Qt's own included.
    void fileNeverHoldsWhatTheGuardHides() {
        registerLogSecret(u"kc-client-s3cret-0001"_s);
        QVERIFY(AppLog::install(options(logFolder())));
        qWarning() << "QNetworkReply: https://kc.example/token?code=abc123 kc-client-s3cret-0001";
        qCInfo(lcAuth).noquote() << u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"_s;
        const QByteArray text = readFile(QDir(logFolder()).filePath(u"velmo.log"_s));
        for (const char* secret : {"abc123", "kc-client-s3cret-0001", "eyJ"}) {
            QVERIFY2(!text.contains(secret), secret);
        }
        QCOMPARE(text.count('\n'), 2);
    }
};

QTEST_GUILESS_MAIN(TestAppLog)
#include "test_app_log.moc"
