// The latest connectivity reading: none until the monitor answers, then every change in order.
#include "core/managers/internet_connection_manager.h"
#include "support/fake_connectivity_monitor.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using core::ConnectivityReading;

class TestInternetConnectionManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWithNoneUntilTheMonitorAnswers() {
        auto monitor = std::make_shared<test::FakeConnectivityMonitor>(ConnectivityReading::wifi);
        core::InternetConnectionManager manager(monitor);
        QList<ConnectivityReading> seen;
        auto subscription = manager.onConnectivityChanged().listen(
            [&](const ConnectivityReading& reading) { seen.append(reading); });
        QVERIFY(!manager.hasInternet());
        QTRY_VERIFY(manager.hasInternet());
        monitor->report(ConnectivityReading::none);
        QVERIFY(!manager.hasInternet());
        monitor->report(ConnectivityReading::ethernet);
        QCOMPARE(seen, (QList<ConnectivityReading>{
                           ConnectivityReading::none, ConnectivityReading::wifi,
                           ConnectivityReading::none, ConnectivityReading::ethernet}));
    }

    void lateListenerGetsOnlyTheLatestThenChanges() {
        auto monitor = std::make_shared<test::FakeConnectivityMonitor>(ConnectivityReading::mobile);
        core::InternetConnectionManager manager(monitor);
        QTRY_VERIFY(manager.hasInternet());
        monitor->report(ConnectivityReading::vpn);
        QList<ConnectivityReading> seen;
        auto subscription = manager.onConnectivityChanged().listen(
            [&](const ConnectivityReading& reading) { seen.append(reading); });
        monitor->report(ConnectivityReading::other);
        QCOMPARE(seen, (QList<ConnectivityReading>{ConnectivityReading::vpn,
                                                   ConnectivityReading::other}));
    }

    void changesAfterTheAnswerFollowIt() {
        // The answer is published first; changes follow it in order.
        auto monitor = std::make_shared<test::FakeConnectivityMonitor>(ConnectivityReading::none);
        core::InternetConnectionManager manager(monitor);
        QList<ConnectivityReading> seen;
        auto subscription = manager.onConnectivityChanged().listen(
            [&](const ConnectivityReading& reading) { seen.append(reading); });
        test::spinEventLoop(3);
        monitor->report(ConnectivityReading::wifi);
        QCOMPARE(seen.last(), ConnectivityReading::wifi);
        QVERIFY(manager.hasInternet());
    }
};

QTEST_GUILESS_MAIN(TestInternetConnectionManager)
#include "test_internet_connection_manager.moc"
