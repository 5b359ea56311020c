// One instance per user session, with real processes: a second start hands over to the first and
// ends with status 0, the first hears of it, a lock left by a killed instance does not block the
// next start, and a stranger's bytes on the socket activate nothing.
#include "app/main/single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

class Probe {
public:
    explicit Probe(const QString& key) {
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

private Q_SLOTS:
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
            socket.connectToServer(key);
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
