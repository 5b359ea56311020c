// The stand-in backend's streaming connection: refused without a valid session, answers the ping,
// pushes the device's status on connect and on every change, and obeys the test controls.
#include "devstack_fixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

using namespace Qt::StringLiterals;
using velmo::test::DevStackProcess;

namespace {

// Opens WebSocket connections to a running DevStackProcess and checks the frames that arrive.
// StreamClient does the handshake and the ping in its constructor, collects frames in a signal spy
// and hands them out in order through next(). connectedClient() signs in and connects with the new
// session's access token, and control() changes the server's behaviour while clients are open. A
// new connection normally receives the pong first and the status second, so tests about later
// pushes read two frames before they act. All tests share one stack, so a changed setting outlives
// the test that made it.
const QString kAnna = u"anna.ivanova@corvane.com"_s;

// A client like the program's: connects with "auth" in the URL and sends one ping.
class StreamClient {
public:
    // Blocks until the handshake succeeds or fails, for five seconds at most, and reports the
    // outcome only through connected(). Both member spies are attached before the socket opens, so
    // no early frame or disconnect is missed.
    StreamClient(const QUrl& backend, const QString& auth)
        : _frames(&_socket, &QWebSocket::textMessageReceived),
          _disconnected(&_socket, &QWebSocket::disconnected) {
        QUrl url = backend;
        url.setScheme(backend.scheme() == u"https"_s ? u"wss"_s : u"ws"_s);
        url.setPath(u"/websocket"_s);
        // An empty auth leaves the query out entirely, which is how the "no auth" row connects
        // without the parameter.
        if (!auth.isEmpty()) {
            url.setQuery(u"auth="_s + QString::fromLatin1(QUrl::toPercentEncoding(auth)));
        }
        // Must exist before open(), since a spy records only what is emitted after it is created.
        QSignalSpy connected(&_socket, &QWebSocket::connected);
        _socket.open(url);
        // A refused handshake ends in a disconnect; no need to sit out the time-out.
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] { return connected.count() > 0 || _disconnected.count() > 0; }, 5000);
        // Read from the spy rather than from the wait, so both a refusal and a time-out count as
        // not connected.
        _connected = connected.count() > 0;
        if (_connected) {
            _socket.sendTextMessage(uR"({"command":"ping","args":{}})"_s);
        }
    }

    // Tells how the handshake ended, not whether the socket is still open: it stays true after the
    // server drops the connection. Use waitDisconnected() for that.
    [[nodiscard]] bool connected() const { return _connected; }

    // The next frame as a JSON object, or an empty object after five seconds.
    QJsonObject next(int timeoutMs = 5000) {
        // Waits only when every received frame has been read. With two frames received and _read
        // at 1, the second is returned at once. A frame that is not a JSON object also comes back
        // empty, just like a time-out.
        if (_read >= _frames.count() && !_frames.wait(timeoutMs)) {
            return {};
        }
        return QJsonDocument::fromJson(_frames.at(_read++).at(0).toString().toUtf8()).object();
    }

    // The count is checked first because wait() notices only new signals and would sit out five
    // seconds if the disconnect had already happened.
    bool waitDisconnected() { return _disconnected.count() > 0 || _disconnected.wait(5000); }

private:
    // Declared before the spies, which take its address in the initialiser list, and so destroyed
    // after them.
    QWebSocket _socket;
    QSignalSpy _frames;
    QSignalSpy _disconnected;
    // Index of the next unread frame. Frames are never removed from the spy; only this position
    // moves.
    qsizetype _read = 0;
    bool _connected = false;
};

// Unwraps the status from its envelope. A frame with another endpoint or class name gives an empty
// object, so a wrong kind of frame fails the caller's checks instead of passing as a status.
QJsonObject statusOf(const QJsonObject& frame) {
    if (frame.value(u"endpoint"_s).toString() != u"devices.deviceStatus"_s ||
        frame.value(u"object"_s).toObject().value(u"className"_s).toString() !=
            u"devices.DeviceConnectionStatus"_s) {
        return {};
    }
    return frame.value(u"object"_s).toObject().value(u"data"_s).toObject();
}

}  // namespace

class TestDevStackStreaming : public QObject {
    Q_OBJECT

    DevStackProcess _stack;

    // Each call signs in anew, so two clients belong to different sessions. Pass out to keep the
    // session, for example to log it out later. The handshake may have failed, so callers that
    // depend on it check connected().
    std::unique_ptr<StreamClient> connectedClient(velmo::test::BackendSession* out = nullptr) {
        const auto session = _stack.signIn(kAnna);
        if (out) {
            *out = session;
        }
        return std::make_unique<StreamClient>(_stack.backend(), session.access);
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(_stack.start(), QString()); }

    void refusedWithoutAValidSession_data() {
        QTest::addColumn<QString>("auth");
        QTest::newRow("no auth") << QString();
        QTest::newRow("garbage") << u"garbage"_s;
        // Has three dotted parts like a real token, so the refusal cannot rest on the shape alone.
        QTest::newRow("tampered") << u"eyJhbGciOiJIUzI1NiJ9.eyJzaWQiOjF9.AAAA"_s;
    }

    void refusedWithoutAValidSession() {
        QFETCH(QString, auth);
        StreamClient client(_stack.backend(), auth);
        QVERIFY(!client.connected());
        // Polls, because the log line may arrive after the client has seen the refusal.
        QTRY_VERIFY(_stack.log().contains("backend GET /websocket 401"));
    }

    void answersThePingThenPushesTheStatus() {
        auto client = connectedClient();
        QVERIFY(client->connected());
        QCOMPARE(client->next().value(u"command"_s).toString(), u"pong"_s);
        const QJsonObject status = statusOf(client->next());
        QCOMPARE(status.value(u"ip"_s).toString(), u"127.0.0.1"_s);
        // Wants UTC with exactly three digits of milliseconds, such as 2024-01-31T09:05:07.123Z; a
        // time without them would not match.
        QVERIFY(QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"_s)
                    .match(status.value(u"dateTime"_s).toString())
                    .hasMatch());
        const QJsonObject location = status.value(u"location"_s).toObject();
        QCOMPARE(location.value(u"country"_s).toObject().value(u"code"_s).toString(), u"RS"_s);
        QCOMPARE(location.value(u"city"_s).toObject().value(u"name"_s).toString(), u"Belgrade"_s);
        QCOMPARE(location.value(u"city"_s).toObject().value(u"countryId"_s),
                 location.value(u"country"_s).toObject().value(u"id"_s));
    }

    void pushesAgainWhenTheLocationChanges() {
        auto client = connectedClient();
        // Reads off the pong and the first status, so that the next frame is the one caused by the
        // change.
        client->next();
        client->next();
        QCOMPARE(
            _stack.control(u"location"_s, u"ip=127.0.0.1&country=Cyprus&code=cy&city=Limassol"_s)
                .status,
            200);
        const QJsonObject moved = statusOf(client->next()).value(u"location"_s).toObject();
        // The code was sent as "cy", so the server must turn it into upper case.
        QCOMPARE(moved.value(u"country"_s).toObject().value(u"code"_s).toString(), u"CY"_s);
        QCOMPARE(moved.value(u"city"_s).toObject().value(u"name"_s).toString(), u"Limassol"_s);

        QCOMPARE(_stack.control(u"location"_s, u"ip=127.0.0.1&none=1"_s).status, 200);
        const QJsonObject unknown = statusOf(client->next());
        // An unknown location must be an explicit JSON null under its key, not a missing key.
        QVERIFY(unknown.contains(u"location"_s));
        QVERIFY(unknown.value(u"location"_s).isNull());

        QCOMPARE(_stack.control(u"location"_s, u"ip=not-an-ip&none=1"_s).status, 400);
        // Puts back the location that answersThePingThenPushesTheStatus() expects, since the stack
        // is shared.
        _stack.control(u"location"_s, u"ip=127.0.0.1&country=Serbia&code=RS&city=Belgrade"_s);
    }

    void stoppedPushesResumeWithTheStatus() {
        // Set before connecting, because the pong and the first status would otherwise be sent as
        // soon as the client is there.
        QCOMPARE(_stack.control(u"pushing"_s, u"enabled=0&pong=0"_s).status, 200);
        auto client = connectedClient();
        QVERIFY(client->connected());
        // Silence can be shown only by waiting it out, so this always costs the full 1.5 seconds;
        // the default would cost five.
        QVERIFY(client->next(1500).isEmpty());
        _stack.control(u"pushing"_s, u"enabled=1"_s);
        // Turning pushes on must send the status to a connection that is already open, without a
        // new ping.
        QVERIFY(!statusOf(client->next()).isEmpty());
    }

    void pushesAServerExceptionOnTheStatusEndpoint() {
        auto client = connectedClient();
        client->next();
        client->next();
        QCOMPARE(_stack.control(u"pushServerException"_s, u"type=internal"_s).status, 200);
        const QJsonObject frame = client->next();
        QCOMPARE(frame.value(u"endpoint"_s).toString(), u"devices.deviceStatus"_s);
        const QJsonObject object = frame.value(u"object"_s).toObject();
        QCOMPARE(object.value(u"className"_s).toString(), u"ServerException"_s);
        QCOMPARE(object.value(u"data"_s).toObject().value(u"errorType"_s).toInt(), 4);
    }

    void dropAndLogoutCloseConnections() {
        auto dropped = connectedClient();
        QVERIFY(dropped->connected());
        const auto count = _stack.control(u"streams"_s, {}, false).json();
        // A lower bound, since connections of earlier tests may still be counted.
        QVERIFY(count.value(u"connections"_s).toInt() >= 1);
        QCOMPARE(_stack.control(u"dropConnections"_s).status, 200);
        QVERIFY(dropped->waitDisconnected());

        velmo::test::BackendSession session;
        auto loggedOut = connectedClient(&session);
        velmo::test::BackendSession other;
        // A second session of the same account. The logout must close only the connection of its
        // own session, so the count settles at 1 and not at 0.
        auto stays = connectedClient(&other);
        QVERIFY(loggedOut->connected() && stays->connected());
        QCOMPARE(_stack.call(u"authorization.logout"_s, {}, session.access).status, 200);
        QVERIFY(loggedOut->waitDisconnected());
        QTRY_COMPARE(_stack.control(u"streams"_s, {}, false).json().value(u"connections"_s).toInt(),
                     1);
        // The ended session cannot open a new connection.
        QVERIFY(!StreamClient(_stack.backend(), session.access).connected());
    }
};

QTEST_GUILESS_MAIN(TestDevStackStreaming)
#include "test_devstack_streaming.moc"
