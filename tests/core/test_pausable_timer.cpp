// The pausable timer counts only running time, on the clock it is given; cancel is final.
#include "core/async/pausable_timer.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace velmo;
using namespace velmo::core;
using namespace std::chrono_literals;

class TestPausableTimer : public QObject {
    Q_OBJECT

    std::shared_ptr<test::ManualClock> _clock;

private Q_SLOTS:
    void init() { _clock = std::make_shared<test::ManualClock>(); }

    void firesOnceAfterItsRunningTime() {
        int fired = 0;
        PausableTimer timer(
            30ms, [&] { ++fired; }, _clock);
        timer.start();
        timer.start();  // no effect while running
        _clock->advance(29ms);
        QCOMPARE(fired, 0);
        QCOMPARE(timer.elapsed(), 29ms);
        _clock->advance(1ms);
        QCOMPARE(fired, 1);
        QVERIFY(timer.isExpired() && !timer.isActive());
        timer.start();  // no effect after expiry
        _clock->advance(60ms);
        QCOMPARE(fired, 1);
        QCOMPARE(timer.elapsed(), 30ms);
    }

    void pauseKeepsTheElapsedTime() {
        int fired = 0;
        PausableTimer timer(
            200ms, [&] { ++fired; }, _clock);
        timer.start();
        _clock->advance(60ms);
        timer.pause();
        QCOMPARE(timer.elapsed(), 60ms);
        QVERIFY(!timer.isExpired() && !timer.isActive());
        _clock->advance(250ms);  // longer than the whole duration: a paused timer must not fire
        QCOMPARE(fired, 0);
        QCOMPARE(timer.elapsed(), 60ms);
        // Resumed, it runs only what is left.
        timer.start();
        _clock->advance(139ms);
        QCOMPARE(fired, 0);
        _clock->advance(1ms);
        QCOMPARE(fired, 1);
    }

    void cancelIsFinal() {
        int fired = 0;
        PausableTimer timer(
            20ms, [&] { ++fired; }, _clock);
        timer.start();
        timer.cancel();
        timer.start();
        _clock->advance(80ms);
        QCOMPARE(fired, 0);
        QVERIFY(timer.isCancelled() && !timer.isActive());
        QCOMPARE(_clock->pending(), 0);
    }

    // The program's own clock: the event loop's timer fires it.
    void firesOnTheSystemClock() {
        int fired = 0;
        PausableTimer timer(20ms, [&] { ++fired; });
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
        QVERIFY(timer.isExpired());
    }
};

QTEST_GUILESS_MAIN(TestPausableTimer)
#include "test_pausable_timer.moc"
