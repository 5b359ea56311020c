// Loopback servers that misbehave on purpose, for the fault suite: HTTP answers that stall,
// drip, grow without end or are cut by a reset, and a WebSocket peer that sends what a real
// server never would and ignores the closing handshake.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>

namespace velmo::test {

class FaultHttpServer {
public:
    enum class Fault {
        // Reads the request and never answers.
        silent,
        // Sends the status line and headers, then nothing.
        stallAfterHeaders,
        // Sends the headers, then one byte of the body every dripInterval.
        drip,
        // Sends a body of hugeBytes, as fast as the client takes it.
        huge,
        // Sends the headers and part of the body, then resets the connection.
        resetMidBody,
    };

    explicit FaultHttpServer(Fault fault);
    FaultHttpServer(const FaultHttpServer&) = delete;
    FaultHttpServer& operator=(const FaultHttpServer&) = delete;

    [[nodiscard]] QString baseUrl() const;
    // A loopback port on which nothing listens.
    [[nodiscard]] static quint16 refusedPort();

    // Whether the answer announces its length (a close-delimited body otherwise).
    bool announceLength = true;
    std::chrono::milliseconds dripInterval{1000};
    qint64 hugeBytes = 200LL * 1024 * 1024;
    QByteArray contentType = "application/json";

    [[nodiscard]] int requests() const { return _requests; }
    // Body bytes written to all connections so far.
    [[nodiscard]] qint64 bodyBytesSent() const { return _bodyBytesSent; }
    // Connections the client closed or reset.
    [[nodiscard]] int clientsGone() const { return _clientsGone; }

private:
    void answer(QTcpSocket* socket);
    void sendMore(QTcpSocket* socket, qint64* left);

    Fault _fault;
    QTcpServer _server;
    int _requests = 0;
    qint64 _bodyBytesSent = 0;
    int _clientsGone = 0;
};

class FaultWebSocketServer {
public:
    FaultWebSocketServer();
    FaultWebSocketServer(const FaultWebSocketServer&) = delete;
    FaultWebSocketServer& operator=(const FaultWebSocketServer&) = delete;

    // The base URL of an RPC client whose streaming connection comes here.
    [[nodiscard]] QString baseUrl() const;
    // Connections whose opening handshake was answered.
    [[nodiscard]] int connections() const { return _connections; }
    // Whether the latest connection is still open on the server's side.
    [[nodiscard]] bool isPeerConnected() const;
    // Bytes received on the latest connection after its handshake (the client's frames).
    [[nodiscard]] const QByteArray& received() const { return _received; }
    // Writes raw bytes to the latest connection.
    void send(const QByteArray& bytes);
    // Stops reading the latest connection, so that what the client writes backs up in its
    // buffers (a peer that has gone away without a word).
    void stopReading();

    // A server frame (never masked) with this opcode, flags and payload.
    [[nodiscard]] static QByteArray frame(quint8 opcode, const QByteArray& payload,
                                          bool final = true, quint8 reservedBits = 0);
    // Only the header of a frame whose payload is `length` bytes long.
    [[nodiscard]] static QByteArray frameHeader(quint8 opcode, qint64 length, bool final = true);

private:
    QTcpServer _server;
    QPointer<QTcpSocket> _latest;
    QByteArray _received;
    int _connections = 0;
    bool _reading = true;
};

}  // namespace velmo::test
