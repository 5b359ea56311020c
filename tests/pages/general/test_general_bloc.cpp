// The General page's state container: one state per combined value, none before the first, and
// nothing after it is closed.
#include "general/general_fixture.h"
#include "pages/general/bloc/general_bloc.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using core::ConnectivityReading;
using domain::ServerConnectionStatus;

class TestGeneralBloc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyValueBecomesANewStateUntilClosed();
};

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
