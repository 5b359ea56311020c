// The pausable timer counts only running time; cancel is final.
#include "core/async/pausable_timer.h"

#include <QTest>

using namespace velmo::core;
using namespace std::chrono_literals;

class TestPausableTimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firesOnceAfterItsRunningTime() {
        int fired = 0;
        PausableTimer timer(30ms, [&] { ++fired; });
        timer.start();
        timer.start();  // no effect while running
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
        QVERIFY(timer.isExpired());
        timer.start();  // no effect after expiry
        QTest::qWait(60);
        QCOMPARE(fired, 1);
    }

    void pauseKeepsTheElapsedTime() {
        int fired = 0;
        PausableTimer timer(200ms, [&] { ++fired; });
        timer.start();
        QTest::qWait(60);
        timer.pause();
        const auto elapsedAtPause = timer.elapsed();
        QVERIFY(elapsedAtPause > 0ms);
        QVERIFY(!timer.isExpired());
        QTest::qWait(250);  // longer than the whole duration: a paused timer must not fire
        QCOMPARE(fired, 0);
        QCOMPARE(timer.elapsed(), elapsedAtPause);
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
    }

    void cancelIsFinal() {
        int fired = 0;
        PausableTimer timer(20ms, [&] { ++fired; });
        timer.start();
        timer.cancel();
        timer.start();
        QTest::qWait(80);
        QCOMPARE(fired, 0);
        QVERIFY(timer.isCancelled() && !timer.isActive());
    }
};

QTEST_GUILESS_MAIN(TestPausableTimer)
#include "test_pausable_timer.moc"
