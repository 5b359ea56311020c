// The connectivity watcher: readings become true or false, and a stale first "none" right after
// creation is dropped.
#include "rpc/connectivity_watcher.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace velmo;
using Reading = core::ConnectivityReading;

// Feeds connectivity readings into a watcher and records the true or false its listeners hear. A
// hand-driven clock replaces real time in the table test, so the one-second limit is tested
// without waiting. The watcher has to exist and be listened to before the clock moves and readings
// are added.
class TestConnectivityWatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstNoneWithinASecondIsIgnored_data() {
        QTest::addColumn<int>("firstAfterMs");
        QTest::addColumn<int>("first");
        QTest::addColumn<QList<bool>>("heard");
        QTest::newRow("none at once") << 200 << int(Reading::none) << QList<bool>{true, false};
        // Exactly 1000 ms is already too late to be dropped, so the first "none" is heard as
        // false.
        QTest::newRow("none after a second")
            << 1000 << int(Reading::none) << QList<bool>{false, true, false};
        // Two readings with a network give true twice: repeated values are passed on.
        QTest::newRow("wifi at once") << 0 << int(Reading::wifi) << QList<bool>{true, true, false};
    }

    void firstNoneWithinASecondIsIgnored() {
        QFETCH(int, firstAfterMs);
        QFETCH(int, first);
        QFETCH(QList<bool>, heard);
        core::ReplayStream<Reading> changes;
        auto clock = std::make_shared<test::ManualClock>();
        rpc::ConnectivityWatcher watcher(changes.stream(), clock);
        QList<bool> seen;
        auto listening =
            watcher.changes().listen([&](bool hasNetwork) { seen.append(hasNetwork); });
        clock->advance(std::chrono::milliseconds(firstAfterMs));
        changes.add(static_cast<Reading>(first));
        // A later "none", even within the second, is passed on.
        changes.add(Reading::ethernet);
        changes.add(Reading::none);
        QCOMPARE(seen, heard);
    }

    void cancelledListenersHearNothing() {
        core::ReplayStream<Reading> changes;
        rpc::ConnectivityWatcher watcher(changes.stream());
        int calls = 0;
        auto listening = watcher.changes().listen([&](bool) { ++calls; });
        // Starts with a network, because a first "none" this early would be dropped and never
        // counted.
        changes.add(Reading::mobile);
        listening.cancel();
        changes.add(Reading::wifi);
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestConnectivityWatcher)
#include "test_connectivity_watcher.moc"
