// The RPC client against real sockets on loopback: the exact request, status and failure-body
// handling, the failed-call log, and the streaming connection's states.
#include "core/async/stream.h"
#include "core/exception/format_exception.h"
#include "protocol/velmo_be_client.h"
#include "rpc/rpc_client.h"
#include "support/fixture_servers.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

class TestRpcClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sendsTheExactRequest();
    void sendsNoAuthWithoutSession();
    void callWithoutResultIgnoresTheBody();
    void onlyStatus200Succeeds_data();
    void onlyStatus200Succeeds();
    void failureBodies_data();
    void failureBodies();
    void badAnswersFailWithoutCrashing_data();
    void badAnswersFailWithoutCrashing();
    void refusedConnectionIsASocketFailure();
    void connectionTimeoutCoversOnlyTheConnection();

    void streamingConnectsOnFirstFrame();
    void streamingUrlWithoutKeyHasNoQuery();
    void silenceEndsTheConnection();
    void anyControlMessageCountsAsFirst();
    void pushedMessagesReachTheirEndpoint();
    void faultyFramesEndTheConnection_data();
    void faultyFramesEndTheConnection();
    void closeStreamNotifiesOnlyWhenReadingEnds();
    void networkLossClosesTheConnection();
    void sendingWithoutSocketFails();
};

// Kept from moc, which misreads raw string literals holding JSON.
#ifndef Q_MOC_RUN

using namespace velmo;
using namespace velmo::protocol;
using namespace Qt::StringLiterals;
using rpc::RpcStreamStatus;
using test::FixtureHttpServer;
using test::FixtureWebSocketServer;

namespace {

class FixedKey final : public rpc::RpcKeyProvider {
public:
    std::optional<QString> key;
    QCoro::Task<std::optional<QString>> get() override { co_return key; }
};

QStringList logLines;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    logLines.append(message);
}

const char* const sessionJson = R"({"access": "new.access", "refresh": "new.refresh"})";

authorization::LoginInput loginInput() {
    return authorization::LoginInput(
        u"kc.access"_s, u"kc.refresh"_s,
        devices::DeviceInfo(u"SN1"_s, u"UD1"_s, u"Model"_s, u"Ноутбук Анны"_s,
                            devices::OperatingSystem::windows));
}

template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
    auto outcome = test::await(std::move(task));
    return outcome.error;
}

QString textOf(const std::exception_ptr& error) {
    if (!error) {
        return u"no failure"_s;
    }
    try {
        std::rethrow_exception(error);
    } catch (const rpc::RpcFailure& failure) {
        return failure.toString();
    } catch (const core::FormatException& failure) {
        return failure.toString();
    } catch (...) {
        return u"not an RPC failure"_s;
    }
}

// Records the client's status at every notification.
struct StatusRecorder {
    explicit StatusRecorder(rpc::RpcClient& client) : client(client) {
        subscription =
            client.statusChanges().listen([this](rpc::RpcStreamStatus s) { seen.append(s); });
    }
    rpc::RpcClient& client;
    core::Subscription subscription;
    QList<RpcStreamStatus> seen;
};

struct Fixture {
    std::shared_ptr<FixedKey> key = std::make_shared<FixedKey>();
    std::unique_ptr<Client> client;
    void connect(const QString& baseUrl,
                 std::chrono::milliseconds streaming = std::chrono::seconds(5)) {
        client = std::make_unique<Client>(baseUrl, key);
        rpc::RpcClient::Timeouts timeouts;
        timeouts.streaming = streaming;
        client->setTimeouts(timeouts);
    }
};

}  // namespace

void TestRpcClient::init() {
    logLines.clear();
    qInstallMessageHandler(captureLog);
}

void TestRpcClient::cleanup() {
    qInstallMessageHandler(nullptr);
    // Closing on network loss goes on in the background; a task still suspended at the end of the
    // run would be reported as a leak.
    QVERIFY(test::finishDetachedTasks());
}

void TestRpcClient::sendsTheExactRequest() {
    FixtureHttpServer server;
    server.respond({200, sessionJson});
    Fixture f;
    f.key->key = u"jwt.with+plus/slash"_s;
    f.connect(server.baseUrl());

    auto outcome = test::await(f.client->modules.auth.login.call(loginInput()));
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->access(), u"new.access"_s);

    QCOMPARE(server.requests().size(), 1);
    const auto& request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/authorization.login"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    QVERIFY(!request.headers.contains("authorization"));
    const QByteArray expected =
        R"({"input":{"access":"kc.access","refresh":"kc.refresh","deviceInfo":{"serialNumber":"SN1",)"
        R"("udid":"UD1","model":"Model","name":"Ноутбук Анны","system":1}},)"
        R"("auth":"jwt.with+plus/slash","method":"call"})";
    QCOMPARE(request.body, expected);
    // Content-Length counts the bytes of the UTF-8 body, not its characters.
    QCOMPARE(request.headers.value("content-length").toLongLong(), expected.size());
    QVERIFY(QString::fromUtf8(expected).size() < expected.size());
}

void TestRpcClient::sendsNoAuthWithoutSession() {
    FixtureHttpServer server;
    server.respond({200, "[]"});
    Fixture f;
    f.connect(server.baseUrl());
    auto outcome = test::await(f.client->modules.device.myDevices.call());
    QVERIFY(!outcome.error);
    QVERIFY(outcome.value->isEmpty());
    QCOMPARE(server.requests().first().target, QByteArray("/devices.myDevices"));
    QCOMPARE(server.requests().first().body, QByteArray(R"({"method":"call"})"));
}

void TestRpcClient::callWithoutResultIgnoresTheBody() {
    FixtureHttpServer server;
    server.respond({200, "<html>bye</html>", "text/html"});
    Fixture f;
    f.connect(server.baseUrl());
    QVERIFY(!failureOf(f.client->modules.auth.logout.call()));
}

void TestRpcClient::onlyStatus200Succeeds_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("201") << 201;
    QTest::newRow("204") << 204;
    QTest::newRow("302") << 302;
    QTest::newRow("404") << 404;
}

void TestRpcClient::onlyStatus200Succeeds() {
    QFETCH(int, status);
    FixtureHttpServer server;
    server.respond({status, status == 204 ? QByteArray() : QByteArray(sessionJson)});
    Fixture f;
    f.connect(server.baseUrl());
    const auto error = failureOf(f.client->modules.auth.login.call(loginInput()));
    try {
        std::rethrow_exception(error);
    } catch (const rpc::RpcClientException& failure) {
        QCOMPARE(failure.statusCode(), status);
    } catch (...) {
        QFAIL("expected an RpcClientException");
    }
}

void TestRpcClient::failureBodies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    QTest::newRow("ServerException")
        << 400
        << QByteArray(
               R"({"className":"ServerException","data":{"message":"no user","errorType":0}})")
        << u"ServerException"_s;
    QTest::newRow("AuthException with its prefix")
        << 401
        << QByteArray(
               R"({"className":"authorization.AuthException","data":{"message":"x","errorType":0}})")
        << u"AuthException"_s;
    QTest::newRow("AuthException without prefix")
        << 401
        << QByteArray(R"({"className":"AuthException","data":{"message":"x","errorType":0}})")
        << u"RpcClientException: {\"className\":\"AuthException\",\"data\":{\"message\":\"x\",\"errorType\":0}}, statusCode = 401"_s;
    QTest::newRow("errorType without value")
        << 500
        << QByteArray(R"({"className":"ServerException","data":{"message":"m","errorType":5}})")
        << u"RpcClientException: {\"className\":\"ServerException\",\"data\":{\"message\":\"m\",\"errorType\":5}}, statusCode = 500"_s;
    QTest::newRow("another class")
        << 500 << QByteArray(R"({"className":"int","data":3})")
        << u"RpcClientException: {\"className\":\"int\",\"data\":3}, statusCode = 500"_s;
    QTest::newRow("HTML page")
        << 502 << QByteArray("<html><body>Bad gateway</body></html>\n")
        << u"RpcClientException: <html><body>Bad gateway</body></html>, statusCode = 502"_s;
    QTest::newRow("malformed UTF-8") << 500 << QByteArray("\xc3\x28 oops")
                                     << u"FormatException: Malformed UTF-8 in the response"_s;
}

void TestRpcClient::failureBodies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    FixtureHttpServer server;
    server.respond({status, body});
    Fixture f;
    f.connect(server.baseUrl());
    const auto error = failureOf(f.client->modules.auth.login.call(loginInput()));
    QCOMPARE(textOf(error), failure);
    // Two lines: the call, then the failure's type and status; never the body.
    QCOMPARE(logLines.size(), 2);
    QCOMPARE(logLines.at(0), u"Failed call: authorization.login.call"_s);
    QVERIFY(!logLines.at(1).contains(u"html"_s));
    QVERIFY(!logLines.at(1).contains(u"className"_s));
}

void TestRpcClient::badAnswersFailWithoutCrashing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not JSON") << QByteArray("{\"access\": ");
    QTest::newRow("wrong type") << QByteArray(R"({"access": 1, "refresh": "r"})");
    QTest::newRow("required null") << QByteArray(R"({"access": null, "refresh": "r"})");
    QTest::newRow("array") << QByteArray("[1, 2]");
    QTest::newRow("deep nesting") << QByteArray(QByteArray(100000, '[') + QByteArray(100000, ']'));
    QTest::newRow("huge number") << QByteArray(R"({"access": 1e999999, "refresh": "r"})");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"access\": \"\xff\", \"refresh\": \"r\"}");
    QTest::newRow("lone surrogate") << QByteArray(R"({"access": "\ud800", "refresh": "r"})");
}

void TestRpcClient::badAnswersFailWithoutCrashing() {
    QFETCH(QByteArray, body);
    FixtureHttpServer server;
    server.respond({200, body});
    Fixture f;
    f.connect(server.baseUrl());
    const auto error = failureOf(f.client->modules.auth.login.call(loginInput()));
    QVERIFY(textOf(error).startsWith(u"FormatException: "_s));
}

void TestRpcClient::refusedConnectionIsASocketFailure() {
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    Fixture f;
    f.connect(u"http://127.0.0.1:%1/"_s.arg(port));
    const auto error = failureOf(f.client->modules.auth.logout.call());
    QVERIFY(textOf(error).startsWith(u"SocketException: "_s));
}

void TestRpcClient::connectionTimeoutCoversOnlyTheConnection() {
    FixtureHttpServer server;
    server.respond({200, sessionJson, "application/json", 600});
    Fixture f;
    f.connect(server.baseUrl());
    // Connected at once; the slow answer must not trip the connection time-out.
    rpc::RpcClient::Timeouts timeouts;
    timeouts.call.connection = std::chrono::milliseconds(100);
    f.client->setTimeouts(timeouts);
    auto outcome = test::await(f.client->modules.auth.login.call(loginInput()));
    QVERIFY2(!outcome.error, qPrintable(textOf(outcome.error)));
}

void TestRpcClient::streamingConnectsOnFirstFrame() {
    FixtureWebSocketServer server;
    Fixture f;
    f.key->key = u"a b&c"_s;
    f.connect(server.baseUrl());
    StatusRecorder recorder(*f.client);

    QVERIFY(!failureOf(f.client->openStream()));
    QCOMPARE(f.client->streamStatus(), RpcStreamStatus::connecting);
    QTRY_COMPARE(server.sockets().size(), 1);
    QWebSocket* socket = server.sockets().first();
    QCOMPARE(socket->requestUrl().path(), u"/websocket"_s);
    QCOMPARE(socket->requestUrl().query(QUrl::FullyEncoded), u"auth=a%20b%26c"_s);
    QVERIFY(!socket->request().hasRawHeader("Sec-WebSocket-Protocol"));
    QTRY_COMPARE(server.received(), QStringList{uR"({"command":"ping","args":{}})"_s});
    QCOMPARE(f.client->streamStatus(), RpcStreamStatus::connecting);

    socket->sendTextMessage(uR"({"command":"pong"})"_s);
    QTRY_COMPARE(f.client->streamStatus(), RpcStreamStatus::connected);
    QCOMPARE(recorder.seen,
             (QList<RpcStreamStatus>{RpcStreamStatus::connecting, RpcStreamStatus::connected}));
    // A second opening while a socket exists does nothing.
    QVERIFY(!failureOf(f.client->openStream()));
    test::spinEventLoop(5);
    QCOMPARE(recorder.seen.size(), 2);  // no new connecting
    QCOMPARE(server.sockets().size(), 1);
    QCOMPARE(server.received().size(), 1);  // the ping is the only frame; no keep-alive
}

void TestRpcClient::streamingUrlWithoutKeyHasNoQuery() {
    FixtureWebSocketServer server;
    Fixture f;
    f.connect(server.baseUrl());
    QVERIFY(!failureOf(f.client->openStream()));
    QTRY_COMPARE(server.sockets().size(), 1);
    QVERIFY(!server.sockets().first()->requestUrl().hasQuery());
}

void TestRpcClient::silenceEndsTheConnection() {
    FixtureWebSocketServer server;
    Fixture f;
    f.connect(server.baseUrl(), std::chrono::milliseconds(800));
    auto clock = std::make_shared<test::ManualClock>();
    f.client->setClock(clock);
    StatusRecorder recorder(*f.client);
    QVERIFY(!failureOf(f.client->openStream()));
    QTRY_COMPARE(server.sockets().size(), 1);
    clock->advance(std::chrono::milliseconds(799));
    test::spinEventLoop(5);
    QCOMPARE(f.client->streamStatus(), RpcStreamStatus::connecting);
    clock->advance(std::chrono::milliseconds(1));
    QTRY_COMPARE(f.client->streamStatus(), RpcStreamStatus::disconnected);
    QCOMPARE(recorder.seen.first(), RpcStreamStatus::connecting);
    QVERIFY(recorder.seen.size() >= 2);
    for (qsizetype i = 1; i < recorder.seen.size(); ++i) {
        QCOMPARE(recorder.seen.at(i), RpcStreamStatus::disconnected);
    }
}

void TestRpcClient::anyControlMessageCountsAsFirst() {
    FixtureWebSocketServer server;
    Fixture f;
    f.connect(server.baseUrl(), std::chrono::milliseconds(800));
    auto clock = std::make_shared<test::ManualClock>();
    f.client->setClock(clock);
    QVERIFY(!failureOf(f.client->openStream()));
    QTRY_COMPARE(server.sockets().size(), 1);
    // Whatever else it holds: its object is not read.
    server.sockets().first()->sendTextMessage(
        uR"({"object":{"className":"Salary"},"command":"hello","endpoint":"nowhere"})"_s);
    QTRY_COMPARE(f.client->streamStatus(), RpcStreamStatus::connected);
    clock->advance(std::chrono::milliseconds(900));  // past the streaming time-out
    test::spinEventLoop(5);
    QCOMPARE(f.client->streamStatus(), RpcStreamStatus::connected);  // a connection that spoke
    QCOMPARE(server.sockets().size(), 1);
}

void TestRpcClient::pushedMessagesReachTheirEndpoint() {
    FixtureWebSocketServer server;
    Fixture f;
    f.connect(server.baseUrl());
    QList<StreamMessage> messages;
    auto subscription = f.client->modules.device.deviceStatus.messages().listen(
        [&](const StreamMessage& message) { messages.append(message); });
    QVERIFY(!failureOf(f.client->openStream()));
    QTRY_COMPARE(server.sockets().size(), 1);
    QWebSocket* socket = server.sockets().first();
    socket->sendTextMessage(
        uR"({"endpoint":"devices.deviceStatus","object":{"className":"devices.DeviceConnectionStatus",
        "data":{"ip":"198.51.100.4","location":null,"dateTime":"2024-05-01T10:00:00.000Z"}}})"_s);
    socket->sendTextMessage(
        uR"({"endpoint":"devices.deviceStatus","object":{"className":"ServerException",
        "data":{"message":"gone","errorType":3}}})"_s);
    // Members in any order: the object before its endpoint, the data before its class name.
    socket->sendTextMessage(
        uR"({"object":{"data":{"ip":"198.51.100.5","location":null,"dateTime":"2024-05-01T10:00:00Z"},
        "className":"devices.DeviceConnectionStatus"},"endpoint":"devices.deviceStatus"})"_s);
    QTRY_COMPARE(messages.size(), 3);
    QCOMPARE(std::get<devices::DeviceConnectionStatus>(messages.at(0)).ip(), u"198.51.100.4"_s);
    QCOMPARE(std::get<ServerException>(messages.at(1)).errorType(),
             ServerExceptionType::deviceSessionNotFound);
    QCOMPARE(std::get<devices::DeviceConnectionStatus>(messages.at(2)).ip(), u"198.51.100.5"_s);
    QCOMPARE(f.client->streamStatus(), RpcStreamStatus::connected);

    // After a reset the old subscription is done and a fresh one receives the next messages.
    bool done = false;
    subscription.cancel();
    f.client->modules.device.deviceStatus.resetMessages();
    QList<StreamMessage> fresh;
    auto again = f.client->modules.device.deviceStatus.messages().listen(
        [&](const StreamMessage& message) { fresh.append(message); }, [&] { done = true; });
    socket->sendTextMessage(
        uR"({"endpoint":"devices.deviceStatus","object":{"className":"ServerException",
        "data":{"message":"gone","errorType":3}}})"_s);
    QTRY_COMPARE(fresh.size(), 1);
    QVERIFY(!done);
    QCOMPARE(messages.size(), 3);
}

void TestRpcClient::faultyFramesEndTheConnection_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("binary");
    QTest::newRow("unknown endpoint")
        << uR"({"endpoint":"devices.nowhere","object":{"className":"int","data":1}})"_s << false;
    QTest::newRow("not JSON") << u"{\"endpoint\": "_s << false;
    QTest::newRow("not an object") << u"[1,2,3]"_s << false;
    QTest::newRow("unknown class")
        << uR"({"endpoint":"devices.deviceStatus","object":{"className":"Salary","data":{}}})"_s
        << false;
    QTest::newRow("required value missing")
        << uR"({"endpoint":"devices.deviceStatus","object":{"className":"devices.DeviceConnectionStatus","data":{"ip":"1.1.1.1"}}})"_s
        << false;
    QTest::newRow("no object") << uR"({"endpoint":"devices.deviceStatus"})"_s << false;
    QTest::newRow("endpoint not a text")
        << uR"({"endpoint":7,"object":{"className":"int","data":1}})"_s << false;
    QTest::newRow("endpoint given twice")
        << uR"({"endpoint":"devices.deviceStatus","object":{"className":"int","data":1},"endpoint":"devices.deviceStatus"})"_s
        << false;
    QTest::newRow("object before its endpoint, unreadable")
        << uR"({"object":{"data":"1","className":"int"},"endpoint":"devices.deviceStatus"})"_s
        << false;
    QTest::newRow("text after the frame")
        << uR"({"endpoint":"devices.deviceStatus","object":{"className":"int","data":1}} 1)"_s
        << false;
    QTest::newRow("deeply nested") << QString(5000, u'[') << false;
    QTest::newRow("binary frame") << u"{}"_s << true;
}

void TestRpcClient::faultyFramesEndTheConnection() {
    QFETCH(QString, frame);
    QFETCH(bool, binary);
    FixtureWebSocketServer server;
    Fixture f;
    f.connect(server.baseUrl());
    StatusRecorder recorder(*f.client);
    QVERIFY(!failureOf(f.client->openStream()));
    QTRY_COMPARE(server.sockets().size(), 1);
    if (binary) {
        server.sockets().first()->sendBinaryMessage(frame.toUtf8());
    } else {
        server.sockets().first()->sendTextMessage(frame);
    }
    QTRY_COMPARE(f.client->streamStatus(), RpcStreamStatus::disconnected);
    QCOMPARE(recorder.seen.last(), RpcStreamStatus::disconnected);
    QVERIFY(!recorder.seen.contains(RpcStreamStatus::connected));
}

void TestRpcClient::closeStreamNotifiesOnlyWhenReadingEnds() {
    FixtureWebSocketServer server;
    Fixture f;
    f.connect(server.baseUrl());
    QVERIFY(!failureOf(f.client->closeStream()));  // nothing open: nobody hears of it
    StatusRecorder recorder(*f.client);
    QVERIFY(!failureOf(f.client->closeStream()));
    QVERIFY(recorder.seen.isEmpty());

    QVERIFY(!failureOf(f.client->openStream()));
    QTRY_COMPARE(server.sockets().size(), 1);
    server.sockets().first()->sendTextMessage(uR"({"command":"pong"})"_s);
    QTRY_COMPARE(f.client->streamStatus(), RpcStreamStatus::connected);
    QVERIFY(!failureOf(f.client->closeStream()));
    QCOMPARE(f.client->streamStatus(), RpcStreamStatus::disconnected);
    QCOMPARE(recorder.seen.last(), RpcStreamStatus::disconnected);
}

void TestRpcClient::networkLossClosesTheConnection() {
    FixtureWebSocketServer server;
    Fixture f;
    f.connect(server.baseUrl());
    core::ReplayStream<core::ConnectivityReading> changes;
    auto clock = std::make_shared<test::ManualClock>();
    auto watcher = std::make_shared<rpc::ConnectivityWatcher>(changes.stream(), clock);
    f.client->setConnectivityWatcher(watcher);
    QVERIFY(f.client->hasConnectivityWatcher());

    QVERIFY(!failureOf(f.client->openStream()));
    QTRY_COMPARE(server.sockets().size(), 1);
    server.sockets().first()->sendTextMessage(uR"({"command":"pong"})"_s);
    QTRY_COMPARE(f.client->streamStatus(), RpcStreamStatus::connected);

    changes.add(core::ConnectivityReading::wifi);
    test::spinEventLoop(5);
    QCOMPARE(f.client->streamStatus(), RpcStreamStatus::connected);
    changes.add(core::ConnectivityReading::none);
    QTRY_COMPARE(f.client->streamStatus(), RpcStreamStatus::disconnected);
}

void TestRpcClient::sendingWithoutSocketFails() {
    Fixture f;
    f.connect(u"http://127.0.0.1:9/"_s);
    try {
        f.client->sendFrame(core::JsonObject());
        QFAIL("expected a failure");
    } catch (const rpc::RpcClientException& failure) {
        QCOMPARE(failure.message(), u"WebSocket is not connected"_s);
        QCOMPARE(failure.statusCode(), 0);
    }
}

#endif

QTEST_GUILESS_MAIN(TestRpcClient)
#include "test_rpc_client.moc"
