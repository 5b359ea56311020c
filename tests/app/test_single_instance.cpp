// One instance per user session, with real processes: a second start hands over to the first and
// ends with status 0, the first hears of it, a lock left by a killed instance does not block the
// next start, and a stranger's bytes on the socket activate nothing. The two meet only in this
// user's private runtime folder, and a hand-over nobody acknowledges is not taken for one.
#include "app/main/single_instance.h"
#include "core/platform/device_info/device_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using velmo::app::SingleInstance;

using namespace Qt::StringLiterals;

namespace {

class Probe {
public:
    explicit Probe(const QString& key, const QProcessEnvironment& environment =
                                           QProcessEnvironment::systemEnvironment()) {
        _process.setProcessEnvironment(environment);
        _process.setProgram(QCoreApplication::applicationDirPath() + u"/single_instance_probe"_s);
        _process.setArguments({key});
        _process.start();
    }
    ~Probe() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The next line the probe prints, or an empty text if none comes in time.
    QByteArray nextLine() {
        while (!_process.canReadLine()) {
            if (!_process.waitForReadyRead(10'000)) {
                return {};
            }
        }
        return _process.readLine().trimmed();
    }
    bool finishedWith(int code) {
        return _process.waitForFinished(10'000) && _process.exitStatus() == QProcess::NormalExit &&
               _process.exitCode() == code;
    }
    void kill() {
        _process.kill();
        _process.waitForFinished();
    }

private:
    QProcess _process;
};

QString uniqueKey() {
    return u"velmo-test-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir _runtime;

    [[nodiscard]] static QStringList keyedEntries(const QString& folder, const QString& key) {
        return QDir(folder).entryList({key + u"*"_s}, QDir::AllEntries | QDir::System);
    }

private Q_SLOTS:
    void initTestCase() {
        // This user's runtime folder, as a session manager makes it (0700).
        QVERIFY(_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtime.path()));
        // The probe's name: where there is no runtime folder both meet in its data folder.
        QCoreApplication::setApplicationName(u"single_instance_probe"_s);
    }

    // Another user can plant or squat nothing in a shared folder if nothing is made there.
    void meetsOnlyInThisUsersPrivateFolder() {
        const QString key = uniqueKey();
        {
            Probe first(key);
            QCOMPARE(first.nextLine(), "primary");
            // Linux: the lock and the socket in the session's runtime folder. Windows: the lock
            // in the user's data; the pipe lives in no folder.
            QStringList expected{key + u".lock"_s};
            if (velmo::core::currentOperatingSystem() != velmo::core::OperatingSystem::windows) {
                QCOMPARE(SingleInstance::privateFolder(), _runtime.path());
                expected.append(key + u".socket"_s);
            }
            QCOMPARE(keyedEntries(SingleInstance::privateFolder(), key), expected);
            QCOMPARE(keyedEntries(QDir::tempPath(), key), QStringList());
        }
        // Without a runtime folder: a private one in the user's data, not the shared one.
        // Short: a socket's whole path must fit in 107 bytes.
        QTemporaryDir home(QDir::tempPath() + u"/h-XXXXXX"_s);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"XDG_RUNTIME_DIR"_s);
        environment.remove(u"XDG_DATA_HOME"_s);
        environment.insert(u"HOME"_s, home.path());
        Probe first(key, environment);
        QCOMPARE(first.nextLine(), "primary");
        Probe second(key, environment);
        QCOMPARE(second.nextLine(), "secondary");
        QCOMPARE(first.nextLine(), "activated");
        QCOMPARE(keyedEntries(QDir::tempPath(), key), QStringList());
    }

    // A listener that takes the request and never says it showed a window (a squatter, a hung
    // copy): the start does not end as if it had handed over.
    void anUnacknowledgedHandOverIsNotTakenForOne() {
        const QString key = uniqueKey();
        QLockFile lock(QDir(SingleInstance::privateFolder()).filePath(key + u".lock"_s));
        QVERIFY(lock.tryLock(0));
        QLocalServer silent;
        QVERIFY(silent.listen(SingleInstance::serverName(key)));
        Probe start(key);
        QCOMPARE(start.nextLine(), "failed");
    }

    void secondStartHandsOverToTheFirst() {
        const QString key = uniqueKey();
        Probe first(key);
        QCOMPARE(first.nextLine(), "primary");
        Probe second(key);
        QCOMPARE(second.nextLine(), "secondary");
        QVERIFY(second.finishedWith(0));
        QCOMPARE(first.nextLine(), "activated");
        QVERIFY(first.finishedWith(0));
    }

    void lockOfAKilledInstanceDoesNotBlock() {
        const QString key = uniqueKey();
        Probe crashed(key);
        QCOMPARE(crashed.nextLine(), "primary");
        crashed.kill();
        Probe next(key);
        QCOMPARE(next.nextLine(), "primary");
        // And it answers later starts as the first did.
        Probe later(key);
        QCOMPARE(later.nextLine(), "secondary");
        QCOMPARE(next.nextLine(), "activated");
    }

    void strangeBytesActivateNothing() {
        const QString key = uniqueKey();
        Probe first(key);
        QCOMPARE(first.nextLine(), "primary");
        for (const QByteArray& bytes : {"show\n"_ba, QByteArray(4096, 'x'), "activat"_ba}) {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::serverName(key));
            QVERIFY(socket.waitForConnected(5000));
            socket.write(bytes);
            QVERIFY(socket.waitForBytesWritten(5000));
            socket.disconnectFromServer();
        }
        // The one real request is the first thing it reports.
        Probe second(key);
        QCOMPARE(second.nextLine(), "secondary");
        QCOMPARE(first.nextLine(), "activated");
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
