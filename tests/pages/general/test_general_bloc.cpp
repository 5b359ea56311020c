// The General page's state container: one state per combined value, none before the first, and
// nothing after it is closed; the last address report kept with the time it was seen; retrying
// passed on only while there is a countdown to skip.
#include "general/general_fixture.h"
#include "pages/general/bloc/general_bloc.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using core::ConnectivityReading;
using domain::ServerConnectionStatus;

class TestGeneralBloc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyValueBecomesANewStateUntilClosed();
    void keepsTheLastReportAndRetriesOnlyWhileWaiting();
};

namespace {

class CountingRetry final : public domain::UseCase<void> {
public:
    void execute(const domain::NoParams&) override { ++calls; }
    int calls = 0;
};

}  // namespace

void TestGeneralBloc::keepsTheLastReportAndRetriesOnlyWhileWaiting() {
    auto useCase = std::make_shared<test::FakeObserveConnectionData>();
    auto retry = std::make_shared<CountingRetry>();
    auto clock = std::make_shared<test::ManualClock>();
    auto bloc = pages::GeneralBloc::create(useCase, retry, clock);
    useCase->values.add(test::connectionPicture(
        ConnectivityReading::wifi, ServerConnectionStatus::connected, test::berlinReport()));
    QTRY_VERIFY(bloc->state().lastKnown);
    const auto seen = bloc->state().lastKnown->at;
    QCOMPARE(bloc->state().lastKnown->data, test::berlinReport());
    QCOMPARE(seen.toMSecsSinceEpoch(),
             std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch())
                 .count());

    // Connected: nothing to skip.
    bloc->retryNow();
    test::spinEventLoop(2);
    QCOMPARE(retry->calls, 0);

    // Gone: the report stays as it was, with the time it was seen.
    clock->advance(std::chrono::minutes(7));
    auto waiting =
        test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::waitingToRetry);
    waiting.retryInSeconds = 3;
    useCase->values.add(waiting);
    QTRY_COMPARE(bloc->state().deviceConnectionData->retryInSeconds, 3);
    QCOMPARE(bloc->state().lastKnown->at, seen);
    bloc->retryNow();
    QTRY_COMPARE(retry->calls, 1);

    // Offline there is nothing to try on.
    waiting.connectivity = ConnectivityReading::none;
    useCase->values.add(waiting);
    QTRY_COMPARE(bloc->state().deviceConnectionData->connectivity, ConnectivityReading::none);
    bloc->retryNow();
    test::spinEventLoop(2);
    QCOMPARE(retry->calls, 1);
}

void TestGeneralBloc::everyValueBecomesANewStateUntilClosed() {
    auto useCase = std::make_shared<test::FakeObserveConnectionData>();
    auto bloc = pages::GeneralBloc::create(useCase);
    QCOMPARE(useCase->executed, 1);
    QVERIFY(!bloc->state().deviceConnectionData);

    int states = 0;
    auto listening = bloc->stream().listen([&](const pages::GeneralState&) { ++states; });
    QCOMPARE(states, 1);  // the initial state

    const auto first =
        test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connecting);
    useCase->values.add(first);
    QTRY_COMPARE(states, 2);
    QCOMPARE(*bloc->state().deviceConnectionData, first);
    // An equal value still counts as a change.
    useCase->values.add(first);
    QTRY_COMPARE(states, 3);

    bloc->close();
    QVERIFY(!useCase->values.hasListeners());
    useCase->values.add(
        test::connectionPicture(ConnectivityReading::none, ServerConnectionStatus::connecting));
    test::spinEventLoop(3);
    QCOMPARE(states, 3);
    QCOMPARE(*bloc->state().deviceConnectionData, first);
}

QTEST_GUILESS_MAIN(TestGeneralBloc)
#include "test_general_bloc.moc"
