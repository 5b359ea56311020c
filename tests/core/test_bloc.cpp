// The state container: one handler per event type, handlers run without waiting for each
// other, and a closed container emits nothing even when a handler finishes later.
#include "core/async/tasks.h"
#include "core/bloc/bloc.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace velmo::core;
using namespace std::chrono_literals;

namespace {

struct Load {
    std::chrono::milliseconds takes;
    int value;
};
struct Reset {};
using CounterEvent = std::variant<Load, Reset>;

struct CounterState {
    int value = 0;
    bool loading = false;
    bool operator==(const CounterState&) const = default;
};

// Its loads take their time on a clock the test moves.
class CounterBloc final : public Bloc<CounterEvent, CounterState> {
public:
    explicit CounterBloc(std::shared_ptr<const Clock> clock)
        : Bloc(CounterState{}), _clock(std::move(clock)) {
        on<Load>([this](const Load& event) -> QCoro::Task<void> {
            emit({state().value, true});
            co_await delay(event.takes, *_clock);
            emit({event.value, false});
        });
        onSync<Reset>([this](const Reset&) { emit({}); });
    }

private:
    std::shared_ptr<const Clock> _clock;
};

// Forgets Reset: the first event it is given fails a debug build.
class ForgetfulBloc final : public Bloc<CounterEvent, CounterState> {
public:
    ForgetfulBloc() : Bloc(CounterState{}) {
        onSync<Load>([this](const Load& event) { emit({event.value, false}); });
    }
};

}  // namespace

class TestBloc : public QObject {
    Q_OBJECT

    std::shared_ptr<velmo::test::ManualClock> _clock;

private Q_SLOTS:
    void init() { _clock = std::make_shared<velmo::test::ManualClock>(); }

    void eventsReachTheirHandlersAndStatesAreStreamed() {
        auto bloc = std::make_shared<CounterBloc>(_clock);
        QList<CounterState> states;
        auto subscription = bloc->stream().listen([&](const CounterState& s) { states << s; });
        bloc->add(Load{10ms, 5});
        _clock->advance(10ms);
        QTRY_COMPARE(bloc->state(), (CounterState{5, false}));
        bloc->add(Reset{});
        QCOMPARE(states, (QList<CounterState>{{0, false}, {0, true}, {5, false}, {0, false}}));
    }

    void anEventWithoutAHandlerIsFound() {
        QVERIFY(std::make_shared<CounterBloc>(_clock)->handlesEveryEvent());
        QVERIFY(!std::make_shared<ForgetfulBloc>()->handlesEveryEvent());
    }

    void laterEventIsNotHeldUpByARunningHandler() {
        auto bloc = std::make_shared<CounterBloc>(_clock);
        bloc->add(Load{200ms, 1});
        bloc->add(Load{5ms, 2});
        _clock->advance(5ms);
        QTRY_COMPARE(bloc->state().value, 2);
        _clock->advance(195ms);
        QTRY_COMPARE(bloc->state().value, 1);  // the slow one finishes last
    }

    void closedContainerDropsLateStatesAndOutlivesItsOwner() {
        auto bloc = std::make_shared<CounterBloc>(_clock);
        bool done = false;
        QList<CounterState> states;
        auto subscription = bloc->stream().listen([&](const CounterState& s) { states << s; },
                                                  [&] { done = true; });
        bloc->add(Load{30ms, 9});
        std::weak_ptr<CounterBloc> weak = bloc;
        bloc->close();
        bloc.reset();
        QVERIFY(done);
        QVERIFY(!weak.expired());  // the running handler keeps it alive
        _clock->advance(30ms);
        QTRY_VERIFY(weak.expired());
        QCOMPARE(states.size(), 2);  // the initial state and "loading", nothing after close
    }
};

QTEST_GUILESS_MAIN(TestBloc)
#include "test_bloc.moc"
