// Streams: replay of the latest value, broadcast to present listeners only, RAII cancellation,
// single-subscriber buffering and combine-latest.
#include "core/async/combine_latest.h"
#include "core/async/stream.h"

#include <QTest>

using namespace velmo::core;
using namespace Qt::StringLiterals;

class TestStreams : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replayGivesLatestThenChanges() {
        ReplayStream<int> source;
        source.add(1);
        source.add(2);
        QList<int> seen;
        // Listening delivers the latest value within the call itself: 2 has replaced 1, so 1 is
        // never seen. The subscription is kept in a variable because destroying it ends the
        // deliveries.
        auto subscription = source.stream().listen([&](const int& v) { seen << v; });
        source.add(3);
        QCOMPARE(seen, (QList<int>{2, 3}));
    }

    void droppingTheSubscriptionStopsDeliveries() {
        ReplayStream<int> source(0);
        QList<int> seen;
        {
            // The starting value 0 counts as the latest and is replayed here. The inner block then
            // ends the subscription before 2 is added.
            auto subscription = source.stream().listen([&](const int& v) { seen << v; });
            source.add(1);
        }
        source.add(2);
        QCOMPARE(seen, (QList<int>{0, 1}));
        QVERIFY(!source.hasListeners());
    }

    void listenerMayCancelItselfOrAnotherDuringDelivery() {
        ReplayStream<int> source;
        QList<int> first;
        QList<int> second;
        // Declared before the first listener so that its lambda can refer to it, and filled in
        // below. The source has no value yet, so listening calls nothing back and the first cancel
        // happens during add(7).
        Subscription b;
        auto a = source.stream().listen([&](const int& v) {
            first << v;
            b.cancel();  // cancels the listener that would be called next
        });
        b = source.stream().listen([&](const int& v) { second << v; });
        source.add(7);
        QCOMPARE(first, (QList<int>{7}));
        QVERIFY(second.isEmpty());
    }

    void closeTellsListenersAndLaterListenersAreDoneAtOnce() {
        ReplayStream<int> source(1);
        int done = 0;
        auto subscription = source.stream().listen([](const int&) {}, [&] { ++done; });
        source.close();
        // Ignored, since the source is closed.
        source.add(2);
        QCOMPARE(done, 1);
        // A closed source does not replay the value it held; the listener is told of the end
        // within the listen call, which raises done from 1 to 2.
        auto late = source.stream().listen([](const int&) { QFAIL("no value after close"); },
                                           [&] { ++done; });
        QCOMPARE(done, 2);
    }

    void streamOutlivingItsSourceIsSafe() {
        Stream<int> orphan;
        {
            // The stream handed out does not keep its source alive. After the block it has nothing
            // behind it, and listening reports the end at once.
            ReplayStream<int> source(5);
            orphan = source.stream();
        }
        bool done = false;
        auto subscription = orphan.listen([](const int&) {}, [&] { done = true; });
        QVERIFY(done);
    }

    void broadcastTellsOnlyPresentListenersUntilClosed() {
        BroadcastStream<int> source;
        source.add(1);  // nobody listens: gone
        QList<int> seen;
        bool done = false;
        auto subscription =
            source.stream().listen([&](const int& v) { seen << v; }, [&] { done = true; });
        source.add(2);
        QCOMPARE(source.listenerCount(), std::size_t(1));
        source.close();
        source.add(3);
        QCOMPARE(seen, (QList<int>{2}));
        QVERIFY(done);
        // Closing also lets go of the listeners, so the 3 added afterwards reaches nobody.
        QCOMPARE(source.listenerCount(), std::size_t(0));
    }

    void singleStreamBuffersUntilItsListenerAndRefusesASecond() {
        SingleStream<QString> source;
        source.add(u"a"_s);
        source.add(u"b"_s);
        QStringList seen;
        // The two waiting values are handed over in their order before c arrives.
        auto subscription = source.stream().listen([&](const QString& v) { seen << v; });
        source.add(u"c"_s);
        QCOMPARE(seen, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // The refusal is an exception, and the first listener is still subscribed at this point.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 (void)source.stream().listen([](const QString&) {}));
        subscription.cancel();
        source.add(u"d"_s);
        QCOMPARE(seen.size(), 3);
    }

    void combineLatestWaitsForEverySourceThenFollowsEachChange() {
        ReplayStream<int> numbers;
        ReplayStream<QString> names;
        // This source has a value from the start, while the other two have none. After numbers
        // gets 1, names is still missing, so nothing is emitted.
        ReplayStream<bool> flags(true);
        QStringList seen;
        auto combined = combineLatest(
            [](const int& n, const QString& s, const bool& f) -> QString {
                return QString::number(n) + s + (f ? u"!"_s : u"?"_s);
            },
            numbers.stream(), names.stream(), flags.stream());
        auto subscription = combined.listen([&](const QString& v) { seen << v; });
        numbers.add(1);
        QVERIFY(seen.isEmpty());
        names.add(u"a"_s);
        flags.add(false);
        numbers.add(2);
        // The name completes the set and gives 1a!, the changed flag gives 1a?, and the new number
        // gives 2a?. Each change reuses the latest values of the other sources.
        QCOMPARE(seen, (QStringList{u"1a!"_s, u"1a?"_s, u"2a?"_s}));
    }

    void combineLatestCancelsItsSourcesAndEndsWhenAllEnd() {
        ReplayStream<int> left(1);
        ReplayStream<int> right(2);
        int done = 0;
        // The combined stream is a temporary, so the subscription alone has to keep the listeners
        // on both sources alive.
        auto subscription = combineLatest([](const int& a, const int& b) { return a + b; },
                                          left.stream(), right.stream())
                                .listen([](const int&) {}, [&] { ++done; });
        QVERIFY(left.hasListeners() && right.hasListeners());
        // One ended source is not the end, as the other could still change the result.
        left.close();
        QCOMPARE(done, 0);
        right.close();
        QCOMPARE(done, 1);

        ReplayStream<int> other(1);
        {
            // Dropping the outer subscription at the end of the block must also release the one
            // held on the source.
            auto dropped = combineLatest([](const int& a) { return a; }, other.stream())
                               .listen([](const int&) {});
        }
        QVERIFY(!other.hasListeners());
    }

    void mapTransformsEveryValue() {
        ReplayStream<int> source(2);
        QList<int> seen;
        // The replayed 2 passes through the function like later values, giving 20 and then 30. The
        // mapped stream is a temporary here too, yet deliveries go on while the subscription
        // lives.
        auto subscription =
            source.stream().map([](const int& v) { return v * 10; }).listen([&](const int& v) {
                seen << v;
            });
        source.add(3);
        QCOMPARE(seen, (QList<int>{20, 30}));
    }
};

QTEST_GUILESS_MAIN(TestStreams)
#include "test_streams.moc"
