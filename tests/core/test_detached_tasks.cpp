// Waiting for detached work to finish before the program ends: the last task to finish releases
// the wait at once, and the wait gives up when its limit passes on its clock, not on the wall's.
#include "core/async/detached_tasks.h"
#include "core/async/tasks.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace velmo;
using namespace velmo::core;
using namespace std::chrono_literals;

namespace {

// Detached work that ends when the test says so.
QCoro::Task<void> until(QTimer& release) {
    co_await release;
}

}  // namespace

class TestDetachedTasks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLastTaskToFinishReleasesTheWait() {
        test::ManualClock clock;  // never advanced: only the tasks can end the wait
        QTimer first;
        QTimer second;
        first.start(1h);
        second.start(1h);
        runDetached(until(first), "first");
        runDetached(until(second), "second");
        auto waiting = std::make_shared<test::Outcome<bool>>();
        [[maybe_unused]] auto wait =
            test::detail::capture(detachedTasksFinish(0, 1h, clock), waiting);

        first.start(0);
        QTRY_COMPARE(unfinishedDetachedTasks(), 1);
        test::spinEventLoop(3);
        QVERIFY(!waiting->finished);
        second.start(0);
        QTRY_VERIFY(waiting->finished);
        QCOMPARE(waiting->value, std::optional<bool>(true));
    }

    void theWaitGivesUpAtItsLimit() {
        test::ManualClock clock;
        QTimer stuck;
        stuck.start(1h);
        runDetached(until(stuck), "stuck");
        auto waiting = std::make_shared<test::Outcome<bool>>();
        [[maybe_unused]] auto wait =
            test::detail::capture(detachedTasksFinish(0, 3s, clock), waiting);

        clock.advance(2999ms);
        test::spinEventLoop(3);
        QVERIFY(!waiting->finished);
        clock.advance(1ms);
        QTRY_VERIFY(waiting->finished);
        QCOMPARE(waiting->value, std::optional<bool>(false));

        stuck.start(0);
        QVERIFY(test::finishDetachedTasks());
    }

    void nothingLeftEndsTheWaitAtOnce() {
        test::ManualClock clock;
        QCOMPARE(test::await(detachedTasksFinish(0, 3s, clock)).value, std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(TestDetachedTasks)
#include "test_detached_tasks.moc"
