// The reconnecting handler against a WebSocket server on loopback, with its countdown moved by
// hand: the states after a drop (with the seconds left), retrying at once on request, waiting
// for the internet, what disposal leaves behind, and an opening that fails before any socket
// exists.
#include "data/web_sockets/streaming_connection_handler.h"
#include "protocol/velmo_be_client.h"
#include "support/test_support.h"
#include "web_sockets/streaming_fixture.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using data::StreamingConnectionHandler;
using data::StreamingConnectionHandlerState;
using rpc::RpcStreamStatus;

namespace {

class NoKey final : public rpc::RpcKeyProvider {
public:
    QCoro::Task<std::optional<QString>> get() override { co_return std::nullopt; }
};

// A key that cannot be read: every opening fails before any socket exists.
class UnreadableKey final : public rpc::RpcKeyProvider {
public:
    QCoro::Task<std::optional<QString>> get() override {
        ++asked;
        throw std::runtime_error("the stored session cannot be read");
        co_return std::nullopt;
    }
    int asked = 0;
};

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

struct Fixture {
    explicit Fixture(std::shared_ptr<rpc::RpcKeyProvider> key = std::make_shared<NoKey>())
        : client(server.baseUrl(), std::move(key)) {
        handler = std::make_unique<StreamingConnectionHandler>(
            client, [this] { return answer(internet); },
            [this](const StreamingConnectionHandlerState& state) {
                states.append(state.status);
                seconds.append(state.retryIn);
            },
            clock);
    }

    test::StreamingServer server;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    protocol::Client client;
    bool internet = true;
    QList<RpcStreamStatus> states;
    QList<int> seconds;
    std::unique_ptr<StreamingConnectionHandler> handler;

    void tick(int seconds = 1) { clock->advance(std::chrono::seconds(seconds)); }
};

constexpr auto connecting = RpcStreamStatus::connecting;
constexpr auto connected = RpcStreamStatus::connected;
constexpr auto waiting = RpcStreamStatus::waitingToRetry;
constexpr auto disconnected = RpcStreamStatus::disconnected;

}  // namespace

class TestStreamingConnectionHandler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropCountsDownFiveSecondsThenReconnects();
    void retryNowSkipsTheRestOfTheCountdown();
    void withoutInternetWaitsAndReconnectsWithinASecondOfItsReturn();
    void disposeAndCloseLeaveNothingBehind();
    void anOpeningThatFailsAtOnceWaitsTheFullCountdown();
};

void TestStreamingConnectionHandler::dropCountsDownFiveSecondsThenReconnects() {
    Fixture f;
    QVERIFY(!test::await(f.handler->connect()).error);
    QTRY_COMPARE(f.states, (QList<RpcStreamStatus>{connecting, connected}));
    // Nothing ticks while the connection is up.
    QCOMPARE(f.clock->pending(), 0);

    f.server.dropAll();
    QTRY_COMPARE(f.states.size(), 3);
    QCOMPARE(f.states.last(), waiting);
    QCOMPARE(f.handler->retryIn(), 5);
    for (int left = 4; left >= 1; --left) {
        f.tick();
        QCOMPARE(f.handler->retryIn(), left);
        QCOMPARE(f.states.last(), waiting);
    }
    QCOMPARE(f.server.accepted(), 1);  // no attempt before the five seconds are up

    f.tick();
    QTRY_COMPARE(f.server.accepted(), 2);
    QTRY_COMPARE(f.states.last(), connected);
    QCOMPARE(f.states, (QList<RpcStreamStatus>{connecting, connected, waiting, waiting, waiting,
                                               waiting, waiting, connecting, connected}));
    // Each waiting state carries the seconds left; the others none.
    QCOMPARE(f.seconds, (QList<int>{0, 0, 5, 4, 3, 2, 1, 0, 0}));
    QCOMPARE(f.clock->pending(), 0);
    f.tick(10);
    QCOMPARE(f.server.accepted(), 2);
}

void TestStreamingConnectionHandler::retryNowSkipsTheRestOfTheCountdown() {
    Fixture f;
    // Nothing to skip while connecting or connected.
    QVERIFY(!test::await(f.handler->connect()).error);
    f.handler->retryNow();
    QTRY_COMPARE(f.states.last(), connected);
    QCOMPARE(f.server.accepted(), 1);

    f.server.dropAll();
    QTRY_COMPARE(f.states.last(), waiting);
    f.tick(2);
    f.handler->retryNow();
    QTRY_COMPARE(f.server.accepted(), 2);
    QTRY_COMPARE(f.states.last(), connected);
    // The rest of the old countdown is gone with it.
    f.tick(10);
    QCOMPARE(f.server.accepted(), 2);
    QCOMPARE(f.states.last(), connected);

    // A retry that fails counts down the full interval again.
    auto key = std::make_shared<UnreadableKey>();
    Fixture failing(key);
    QVERIFY(!test::await(failing.handler->connect()).error);
    failing.tick(3);
    QCOMPARE(failing.seconds.last(), 2);
    failing.handler->retryNow();
    QTRY_COMPARE(key->asked, 2);
    QCOMPARE(failing.states.last(), waiting);
    QCOMPARE(failing.seconds.last(), 5);
    failing.tick(4);
    test::spinEventLoop(5);
    QCOMPARE(key->asked, 2);
}

void TestStreamingConnectionHandler::withoutInternetWaitsAndReconnectsWithinASecondOfItsReturn() {
    Fixture f;
    QVERIFY(!test::await(f.handler->connect()).error);
    QTRY_COMPARE(f.states.last(), connected);
    f.internet = false;
    f.server.dropAll();
    QTRY_COMPARE(f.states.last(), waiting);

    // Past the five seconds it keeps asking once a second, and opens nothing while offline.
    f.tick(5);
    f.tick(3);
    test::spinEventLoop(5);
    QCOMPARE(f.states.last(), waiting);  // no opening begun
    QCOMPARE(f.server.accepted(), 1);
    QCOMPARE(f.clock->pending(), 1);
    QVERIFY(f.handler->retryIn() < 0);

    f.internet = true;
    f.tick();
    QTRY_COMPARE(f.server.accepted(), 2);
    QTRY_COMPARE(f.states.last(), connected);
    QCOMPARE(f.clock->pending(), 0);
}

void TestStreamingConnectionHandler::disposeAndCloseLeaveNothingBehind() {
    Fixture f;
    QCOMPARE(f.client.statusListenerCount(), std::size_t(1));
    QVERIFY(!test::await(f.handler->connect()).error);
    QTRY_COMPARE(f.states.last(), connected);
    f.server.dropAll();
    QTRY_COMPARE(f.states.last(), waiting);
    QCOMPARE(f.clock->pending(), 1);

    f.handler->dispose();
    QCOMPARE(f.client.statusListenerCount(), std::size_t(0));
    QCOMPARE(f.clock->pending(), 0);
    const auto before = f.states;
    f.tick(10);
    test::spinEventLoop(5);
    QCOMPARE(f.server.accepted(), 1);
    QCOMPARE(f.states, before);

    // A handler that is closed instead reports the end once and does not reopen.
    Fixture g;
    QVERIFY(!test::await(g.handler->connect()).error);
    QTRY_COMPARE(g.states.last(), connected);
    g.handler->close();
    QTRY_COMPARE(g.states.last(), disconnected);
    QTRY_COMPARE(g.server.open(), 0);
    g.tick(10);
    test::spinEventLoop(5);
    QCOMPARE(g.server.accepted(), 1);
    QCOMPARE(g.clock->pending(), 0);
}

void TestStreamingConnectionHandler::anOpeningThatFailsAtOnceWaitsTheFullCountdown() {
    auto key = std::make_shared<UnreadableKey>();
    Fixture f(key);
    QVERIFY(!test::await(f.handler->connect()).error);
    QCOMPARE(key->asked, 1);
    QCOMPARE(f.states, QList<RpcStreamStatus>{waiting});
    for (int attempt = 2; attempt <= 4; ++attempt) {
        f.tick(4);
        test::spinEventLoop(5);
        QCOMPARE(key->asked, attempt - 1);  // not every second
        f.tick();
        QTRY_COMPARE(key->asked, attempt);
        QCOMPARE(f.handler->retryIn(), 5);
        QCOMPARE(f.states.last(), waiting);
    }
    QCOMPARE(f.server.accepted(), 0);
}

QTEST_GUILESS_MAIN(TestStreamingConnectionHandler)
#include "test_streaming_connection_handler.moc"
