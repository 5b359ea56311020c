// The streaming provider: connects only when its device status is wanted, reopens the connection
// once per VPN change, relays pushed messages, and leaves nothing behind when disposed.
#include "protocol/devices_client.h"
#include "web_sockets/provider_fixture.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using rpc::RpcStreamStatus;

namespace {

constexpr auto connecting = RpcStreamStatus::connecting;
constexpr auto connected = RpcStreamStatus::connected;
constexpr auto waiting = RpcStreamStatus::waitingToRetry;
constexpr auto disconnected = RpcStreamStatus::disconnected;

}  // namespace

class TestServerPodWebSocketProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reconnections and VPN checks run in the background; none may outlive the test (a task
    // still suspended at the end of the run would be reported as a leak).
    void cleanup() { QVERIFY(test::finishDetachedTasks()); }

    void connectsOnlyWhenTheDeviceStatusIsWanted();
    void vpnChangeReconnectsOnce();
    void relaysPushedMessagesPerConnection();
    void disposeLeavesNothingBehind();
};

void TestServerPodWebSocketProvider::connectsOnlyWhenTheDeviceStatusIsWanted() {
    test::ProviderFixture f;
    QList<RpcStreamStatus> states;
    auto statuses =
        f.provider->onConnectionStatusChanged().listen([&](auto s) { states.append(s); });
    test::spinEventLoop(5);
    QCOMPARE(f.server.accepted(), 0);
    QCOMPARE(states, QList<RpcStreamStatus>{disconnected});

    auto messages = f.provider->onDeviceConnectionStatusChanged().listen([](const auto&) {});
    QTRY_COMPARE(states.last(), connected);
    // Asking again while a connection is kept opens nothing more.
    auto again = f.provider->onDeviceConnectionStatusChanged().listen([](const auto&) {});
    test::spinEventLoop(5);
    QCOMPARE(f.server.accepted(), 1);
    QCOMPARE(f.client().statusListenerCount(), std::size_t(1));
}

void TestServerPodWebSocketProvider::vpnChangeReconnectsOnce() {
    test::ProviderFixture f;
    QList<RpcStreamStatus> states;
    auto statuses =
        f.provider->onConnectionStatusChanged().listen([&](auto s) { states.append(s); });
    QList<protocol::StreamMessage> seen;
    auto messages = f.provider->onDeviceConnectionStatusChanged().listen(
        [&](const protocol::StreamMessage& message) { seen.append(message); });
    QTRY_COMPARE(states.last(), connected);
    QTRY_COMPARE(f.vpn->asked, 1);

    // The first answer counts as a change: one reconnection. Closing a QWebSocket ends it at
    // once, so the new handler finds no socket and opens the new one without counting down.
    f.vpn->release(false);
    QTRY_COMPARE(f.server.accepted(), 2);
    QTRY_COMPARE(states.last(), connected);
    QCOMPARE(states,
             (QList<RpcStreamStatus>{disconnected, connecting, connected, connecting, connected}));
    QCOMPARE(f.server.open(), 1);

    // Pushed messages still arrive on the new connection.
    f.server.push(test::deviceStatusFrame(u"203.0.113.9"_s));
    QTRY_VERIFY(!seen.isEmpty() &&
                std::holds_alternative<protocol::devices::DeviceConnectionStatus>(seen.last()));

    // A VPN coming up reopens the connection once.
    f.monitor->report(core::ConnectivityReading::ethernet);
    QTRY_COMPARE(f.vpn->asked, 3);  // the new watch's replay and this reading
    f.vpn->release(true);
    QTRY_COMPARE(f.server.accepted(), 3);
    QTRY_COMPARE(states.last(), connected);

    // The same answer again changes nothing.
    f.monitor->report(core::ConnectivityReading::wifi);
    QTRY_VERIFY(f.vpn->asked >= 5);
    f.vpn->release(true);
    test::spinEventLoop(5);
    f.tick(10);
    test::spinEventLoop(5);
    QCOMPARE(f.client().streamStatus(), connected);  // no reopening begun
    QCOMPARE(f.server.accepted(), 3);
    QCOMPARE(f.server.open(), 1);
    QCOMPARE(states.last(), connected);
    QCOMPARE(f.client().statusListenerCount(), std::size_t(1));
}

void TestServerPodWebSocketProvider::relaysPushedMessagesPerConnection() {
    test::ProviderFixture f;
    QList<protocol::StreamMessage> seen;
    auto messages = f.provider->onDeviceConnectionStatusChanged().listen(
        [&](const protocol::StreamMessage& message) { seen.append(message); });
    QTRY_COMPARE(f.provider->hasConnectionHandler(), true);
    QTRY_COMPARE(f.server.open(), 1);
    f.server.push(test::deviceStatusFrame(u"203.0.113.9"_s));
    QTRY_COMPARE(seen.size(), 3);  // none at first, none for the new connection, the message
    QVERIFY(std::holds_alternative<std::monostate>(seen.at(0)));
    QVERIFY(std::holds_alternative<std::monostate>(seen.at(1)));
    QCOMPARE(std::get<protocol::devices::DeviceConnectionStatus>(seen.at(2)).ip(),
             u"203.0.113.9"_s);

    // A drop keeps the last message until the next connection publishes none.
    f.server.dropAll();
    QTRY_VERIFY(f.client().streamStatus() != connected);
    test::spinEventLoop(5);
    QCOMPARE(seen.size(), 3);
    f.tick(5);
    QTRY_COMPARE(seen.size(), 4);
    QVERIFY(std::holds_alternative<std::monostate>(seen.at(3)));
    f.server.push(test::deviceStatusFrame(u"203.0.113.10"_s));
    QTRY_COMPARE(seen.size(), 5);
}

void TestServerPodWebSocketProvider::disposeLeavesNothingBehind() {
    test::ProviderFixture f;
    bool statusDone = false;
    bool messagesDone = false;
    QList<RpcStreamStatus> states;
    auto statuses = f.provider->onConnectionStatusChanged().listen(
        [&](auto s) { states.append(s); }, [&] { statusDone = true; });
    auto messages = f.provider->onDeviceConnectionStatusChanged().listen(
        [](const auto&) {}, [&] { messagesDone = true; });
    QTRY_COMPARE(states.last(), connected);
    f.server.dropAll();
    QTRY_COMPARE(states.last(), waiting);

    f.provider->dispose();
    QVERIFY(statusDone);
    QVERIFY(messagesDone);
    QCOMPARE(f.client().statusListenerCount(), std::size_t(0));
    QCOMPARE(f.clock->pending(), 0);
    QVERIFY(!f.provider->hasConnectionHandler());
    f.monitor->report(core::ConnectivityReading::ethernet);
    f.vpn->release(true);
    const auto statusAfterDispose = f.client().streamStatus();
    f.tick(10);
    test::spinEventLoop(5);
    QCOMPARE(f.client().streamStatus(), statusAfterDispose);  // nothing reopens
    QCOMPARE(f.server.accepted(), 1);

    // The next session's provider on the same client is the only one listening.
    data::ServerPodWebSocketProvider next(
        f.internet, f.clientProvider, [gate = f.vpn] { return test::gatedVpnCheck(gate); },
        f.clock);
    QList<RpcStreamStatus> nextStates;
    auto nextStatuses =
        next.onConnectionStatusChanged().listen([&](auto s) { nextStates.append(s); });
    auto nextMessages = next.onDeviceConnectionStatusChanged().listen([](const auto&) {});
    QTRY_COMPARE(nextStates.last(), connected);
    QCOMPARE(f.client().statusListenerCount(), std::size_t(1));
    next.dispose();
}

QTEST_GUILESS_MAIN(TestServerPodWebSocketProvider)
#include "test_server_pod_web_socket_provider.moc"
