// The streaming connection under faults, against a raw WebSocket peer on loopback: malformed and
// oversized frames, silence after the ping, and a server that never finishes the closing
// handshake each end the connection and tell the status listeners; a network that goes and
// comes back has the connection open again within one tick of the countdown.
#include "protocol/velmo_be_client.h"
#include "rpc/connectivity_watcher.h"
#include "support/fault_servers.h"
#include "support/test_support.h"
#include "web_sockets/provider_fixture.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using rpc::RpcStreamStatus;
using test::FaultWebSocketServer;

namespace {

constexpr quint8 text = 0x1;
constexpr quint8 continuation = 0x0;

class NoKey final : public rpc::RpcKeyProvider {
public:
    QCoro::Task<std::optional<QString>> get() override { co_return std::nullopt; }
};

// A client of the raw peer, recording its status at every notification.
struct Peer {
    FaultWebSocketServer server;
    protocol::Client client{server.baseUrl(), std::make_shared<NoKey>()};
    QList<RpcStreamStatus> seen;
    core::Subscription subscription;

    explicit Peer(std::chrono::milliseconds firstFrame = 5s) {
        rpc::RpcClient::Timeouts timeouts;
        timeouts.streaming = firstFrame;
        timeouts.closeWait = 300ms;
        client.setTimeouts(timeouts);
        subscription = client.statusChanges().listen([this](RpcStreamStatus s) { seen.append(s); });
    }

    void open() {
        QVERIFY(!test::await(client.openStream()).error);
        QTRY_COMPARE(server.connections(), 1);
        QTRY_VERIFY(!server.received().isEmpty());  // the ping
    }
};

}  // namespace

class TestFaultStreaming : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void faultyFramesEndTheConnection_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray half(600 * 1024, 'x');
        QTest::newRow("reserved bits set")
            << FaultWebSocketServer::frame(text, "{\"command\":\"pong\"}", true, 0x4);
        QTest::newRow("text frame that is not UTF-8")
            << FaultWebSocketServer::frame(text, "{\"command\":\"\xc3\x28\"}");
        QTest::newRow("text that is not JSON") << FaultWebSocketServer::frame(text, "{oops");
        // Only the first 64 KiB of a 2 MiB frame ever come: the header alone must end it.
        QTest::newRow("frame over 1 MiB")
            << FaultWebSocketServer::frameHeader(text, 2 * 1024 * 1024) +
                   QByteArray(64 * 1024, ' ');
        QTest::newRow("message over 1 MiB in two frames")
            << FaultWebSocketServer::frame(text, half, false) +
                   FaultWebSocketServer::frame(continuation, half, false);
    }

    void faultyFramesEndTheConnection() {
        QFETCH(QByteArray, bytes);
        Peer peer;
        peer.open();
        peer.server.send(FaultWebSocketServer::frame(text, "{\"command\":\"pong\"}"));
        QTRY_COMPARE(peer.client.streamStatus(), RpcStreamStatus::connected);
        peer.server.send(bytes);
        QTRY_COMPARE(peer.client.streamStatus(), RpcStreamStatus::disconnected);
        QCOMPARE(peer.seen.last(), RpcStreamStatus::disconnected);
        QTRY_VERIFY(!peer.server.isPeerConnected());
    }

    void silenceAfterThePingEndsTheConnection() {
        // The peer never answers, nor the closing handshake: both waits are bounded.
        Peer peer(200ms);
        peer.open();
        QCOMPARE(peer.client.streamStatus(), RpcStreamStatus::connecting);
        QTRY_COMPARE(peer.client.streamStatus(), RpcStreamStatus::disconnected);
        QCOMPARE(peer.seen.first(), RpcStreamStatus::connecting);
        QCOMPARE(peer.seen.last(), RpcStreamStatus::disconnected);
        QTRY_VERIFY(!peer.server.isPeerConnected());
    }

    void closingWithoutTheServersAnswerStillTellsTheListeners() {
        Peer peer;
        peer.open();
        peer.server.send(FaultWebSocketServer::frame(text, "{\"command\":\"pong\"}"));
        QTRY_COMPARE(peer.client.streamStatus(), RpcStreamStatus::connected);
        // The peer stops reading with 10 MB on their way, more than the kernel's buffers take:
        // the close can never complete.
        peer.server.stopReading();
        core::JsonObject bulk;
        bulk.insert(u"command"_s, QString(10 * 1024 * 1024, u'x'));
        peer.client.sendFrame(bulk);
        VELMO_AWAIT_SUCCESS(peer.client.closeStream());
        QCOMPARE(peer.client.streamStatus(), RpcStreamStatus::disconnected);
        // The General page hears the end, and may count down, although the server never
        // answered the close.
        QCOMPARE(peer.seen.last(), RpcStreamStatus::disconnected);
    }

    void networkGoneAndBackReopensWithinOneTick() {
        test::ProviderFixture f;
        // The watcher's grace for a first "none" has passed.
        auto clock = std::make_shared<test::ManualClock>();
        auto watcher =
            std::make_shared<rpc::ConnectivityWatcher>(f.internet->onConnectivityChanged(), clock);
        clock->advance(2s);
        f.client().setConnectivityWatcher(watcher);
        QList<RpcStreamStatus> states;
        auto statuses =
            f.provider->onConnectionStatusChanged().listen([&](auto s) { states.append(s); });
        auto messages = f.provider->onDeviceConnectionStatusChanged().listen([](const auto&) {});
        QTRY_COMPARE(states.last(), RpcStreamStatus::connected);
        QTRY_COMPARE(f.vpn->asked, 1);
        f.vpn->release(false);  // the first VPN answer: one reconnection, then quiet
        QTRY_COMPARE(f.server.accepted(), 2);
        QTRY_COMPARE(states.last(), RpcStreamStatus::connected);

        f.monitor->report(core::ConnectivityReading::none);
        QTRY_COMPARE(f.server.open(), 0);
        QTRY_COMPARE(states.last(), RpcStreamStatus::waitingToRetry);
        f.tick(5);
        f.tick(3);
        test::spinEventLoop(5);
        // Nothing opens while offline: no attempt has even started.
        QCOMPARE(states.last(), RpcStreamStatus::waitingToRetry);
        QCOMPARE(f.server.accepted(), 2);

        f.monitor->report(core::ConnectivityReading::wifi);
        f.tick();
        QTRY_COMPARE(f.server.accepted(), 3);
        QTRY_COMPARE(states.last(), RpcStreamStatus::connected);

        // Leaves nothing running: the VPN checks still waiting, the closing of the connection.
        f.provider->dispose();
        f.vpn->release(false);
        QVERIFY(test::finishDetachedTasks());
    }
};

QTEST_GUILESS_MAIN(TestFaultStreaming)
#include "test_fault_streaming.moc"
