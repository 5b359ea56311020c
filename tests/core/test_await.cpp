// The tests' way of waiting for a task: a task that hangs or fails is never taken for one that
// succeeded, whichever half of its outcome a test looks at.
#include "support/test_support.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <stdexcept>

using namespace velmo;

namespace {

QCoro::Task<int> hangs(QTimer& gate) {
    co_await gate;
    co_return 1;
}

// A task that hangs until the gate opens, which it does when the test ends, so that nothing is
// left behind.
class Gate {
public:
    Gate() {
        _timer.setSingleShot(true);
        _timer.start(std::chrono::hours(1));
    }
    ~Gate() {
        _timer.start(0);
        QTRY_VERIFY(!_timer.isActive());
    }
    QTimer& timer() { return _timer; }

private:
    QTimer _timer;
};

QCoro::Task<int> fails() {
    throw std::runtime_error("refused");
    co_return 1;
}

}  // namespace

class TestAwait : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aTaskThatHangsFailsTheTestAndCountsAsAnError() {
        Gate gate;
        QEXPECT_FAIL("", "the task never finishes", Continue);
        const auto outcome = test::await(hangs(gate.timer()), 50);
        QVERIFY(!outcome.finished);
        QCOMPARE(test::errorMessage(outcome.error),
                 u"the awaited task did not finish within 50 ms"_qs);
    }

    void aValueThatNeverCameFailsTheTest() {
        QEXPECT_FAIL("", "the task throws", Continue);
        QCOMPARE(test::awaitValue(fails()), 0);  // a stand-in, never a read of nothing
        Gate gate;
        QEXPECT_FAIL("", "the task never finishes", Continue);
        QCOMPARE(test::awaitValue(hangs(gate.timer()), 50), 0);
    }
};

QTEST_GUILESS_MAIN(TestAwait)
#include "test_await.moc"
