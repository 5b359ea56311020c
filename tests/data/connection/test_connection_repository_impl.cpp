// The combined connection picture: how each set of latest values is combined, and the stream
// over a real streaming provider.
#include "data/connection/connection_repository_impl.h"
#include "protocol/velmo_be_client.h"
#include "web_sockets/provider_fixture.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using core::ConnectivityReading;
using data::ConnectionRepositoryImpl;
using domain::ServerConnectionStatus;
using rpc::RpcStreamStatus;

namespace {

// Stands for a stream message in the table, so a row holds a small value and messageOf builds the
// real message when the row runs.
enum class Message { none, report, reportWithoutLocation, serverException };

// Turns the table's value into what the stream would deliver; none gives an empty message, the
// state before the server has sent one.
protocol::StreamMessage messageOf(Message message) {
    using namespace protocol;
    switch (message) {
        case Message::none:
            return {};
        case Message::report:
            return devices::DeviceConnectionStatus(
                u"198.51.100.4"_s,
                location::Location(1, location::Country(7, u"Germany"_s, u"DE"_s),
                                   location::City(3, u"Berlin"_s, 7)),
                rpc::DateTime());
        case Message::reportWithoutLocation:
            return devices::DeviceConnectionStatus(u"198.51.100.4"_s, std::nullopt,
                                                   rpc::DateTime());
        case Message::serverException:
            return ServerException(u"gone"_s, ServerExceptionType::deviceSessionNotFound);
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new value is not handled.
    return {};
}

}  // namespace

class TestConnectionRepositoryImpl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reconnections and VPN checks run in the background; none may outlive the test (a task
    // still suspended at the end of the run would be reported as a leak).
    void cleanup() { QVERIFY(test::finishDetachedTasks()); }

    void combines_data();
    void combines();
    void streamFollowsTheProviderForEachSubscriber();
};

// The first three columns are the inputs to combine(); the other four are what it must give for
// them.
void TestConnectionRepositoryImpl::combines_data() {
    QTest::addColumn<Message>("message");
    QTest::addColumn<RpcStreamStatus>("status");
    QTest::addColumn<ConnectivityReading>("reading");
    QTest::addColumn<ServerConnectionStatus>("serverStatus");
    QTest::addColumn<bool>("hasReport");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("trying");

    using M = Message;
    using S = RpcStreamStatus;
    using R = ConnectivityReading;
    using D = ServerConnectionStatus;
    // Being connected without a report is what counts as loading; once the report is there, in the
    // next row, loading ends.
    QTest::newRow("connected, no message yet")
        << M::none << S::connected << R::wifi << D::connected << false << true << false;
    QTest::newRow("connected with a report")
        << M::report << S::connected << R::wifi << D::connected << true << false << false;
    // An exception from the server is a message but not a report, so the result is the same as
    // with no message.
    QTest::newRow("connected, pushed server exception")
        << M::serverException << S::connected << R::ethernet << D::connected << false << true
        << false;
    // The report is still the latest message, but it is not passed on unless the status is
    // connected.
    QTest::newRow("waiting keeps no report")
        << M::report << S::waitingToRetry << R::wifi << D::waitingToRetry << false << false << true;
    // Being offline matters only while waiting: here it turns "trying" off, whereas the next row,
    // already connecting, still counts as trying.
    QTest::newRow("waiting while offline is not trying")
        << M::report << S::waitingToRetry << R::none << D::waitingToRetry << false << false
        << false;
    QTest::newRow("connecting while offline is trying")
        << M::none << S::connecting << R::none << D::connecting << false << false << true;
    QTest::newRow("disconnected") << M::report << S::disconnected << R::wifi << D::disconnected
                                  << false << false << false;
}

void TestConnectionRepositoryImpl::combines() {
    QFETCH(Message, message);
    QFETCH(RpcStreamStatus, status);
    QFETCH(ConnectivityReading, reading);
    const auto data = ConnectionRepositoryImpl::combine(messageOf(message), status, reading);
    QCOMPARE(data.connectivity, reading);
    // QTEST compares with the current row's column of that name, so the expected values need no
    // QFETCH of their own.
    QTEST(data.serverStatus, "serverStatus");
    QTEST(data.connectionData.has_value(), "hasReport");
    QTEST(data.isLoadingData(), "loading");
    QTEST(data.isTryingToConnectToServer(), "trying");
    QCOMPARE(data.hasNoInternetConnection(), reading == ConnectivityReading::none);
    // The countdown's seconds belong to the waiting state alone.
    const auto counted = ConnectionRepositoryImpl::combine(messageOf(message), status, reading, 3);
    // The same 3 seconds are passed for each status: waitingToRetry keeps the 3, and the others
    // must give 0.
    QCOMPARE(counted.retryInSeconds, status == RpcStreamStatus::waitingToRetry ? 3 : 0);
}

void TestConnectionRepositoryImpl::streamFollowsTheProviderForEachSubscriber() {
    // Declared before the repository, which is built from its provider and connectivity source, so
    // the fixture is destroyed after it.
    test::ProviderFixture f;
    ConnectionRepositoryImpl repository(f.provider, f.internet);
    QList<domain::DeviceConnectionData> first;
    QList<domain::DeviceConnectionData> second;
    auto a = repository.observeConnectionData().listen([&](const auto& d) { first.append(d); });
    auto b = repository.observeConnectionData().listen([&](const auto& d) { second.append(d); });

    // The first value comes from the replays, before any connection.
    QVERIFY(!first.isEmpty());
    // Checked straight after listen(), without running the event loop, so the first value has to
    // be delivered during the call.
    QVERIFY(first.first().serverStatus != ServerConnectionStatus::connected);
    QVERIFY(!first.first().connectionData);
    QCOMPARE(first.first().connectivity, ConnectivityReading::wifi);

    // Loading means connected but without a report, so this also makes sure the connection is up
    // before the server pushes a frame.
    QTRY_VERIFY(!first.isEmpty() && first.last().isLoadingData());
    f.server.push(test::deviceStatusFrame(u"203.0.113.9"_s));
    QTRY_VERIFY(first.last().connectionData.has_value());
    // Only the address is given by this test; the city and country come from the frame that the
    // helper builds.
    const domain::ConnectionData expected{u"203.0.113.9"_s,
                                          domain::Location{u"Berlin"_s, u"Germany"_s, u"DE"_s}};
    QCOMPARE(*first.last().connectionData, expected);
    // Compared without another wait, so by the time the first subscriber has the report the second
    // must have it too.
    QCOMPARE(second.last(), first.last());

    f.monitor->report(ConnectivityReading::none);
    QTRY_VERIFY(first.last().hasNoInternetConnection());
    QVERIFY(second.last().hasNoInternetConnection());

    // A cancelled subscriber receives nothing more.
    a.cancel();
    // Counted after cancelling, so the number is the one that must stay.
    const auto seen = first.size();
    f.monitor->report(ConnectivityReading::wifi);
    // The second subscriber shows that the new reading has really gone out. Without this wait the
    // unchanged count below could simply mean that nothing had happened yet.
    QTRY_COMPARE(second.last().connectivity, ConnectivityReading::wifi);
    QCOMPARE(first.size(), seen);
}

// Runs with a core application only, since nothing here uses widgets, so no display is needed.
QTEST_GUILESS_MAIN(TestConnectionRepositoryImpl)
#include "test_connection_repository_impl.moc"
