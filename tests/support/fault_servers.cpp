/*
 * Plays scripted faults over plain loopback sockets. The HTTP server collects a request until head
 * and body are complete, counts it, and answer() picks the behaviour; a drip then goes on by timer
 * and a huge body through sendMore(), driven by the socket's bytesWritten signal. The WebSocket
 * server completes a real opening handshake, after which the test builds raw frames with frame()
 * or frameHeader() and writes them with send(). Its state follows the newest connection. Both
 * servers work in signal handlers, so the event loop must run.
 */
#include "support/fault_servers.h"

#include "support/hard_close.h"

#include <QCryptographicHash>
#include <QTimer>

#include <memory>

namespace velmo::test {

namespace {

constexpr qint64 chunkBytes = 64 * 1024;
constexpr qint64 partialBody = 100;
constexpr qint64 announcedBody = 1000;

// Closes with a TCP reset instead of an orderly shutdown.
void reset(QTcpSocket* socket) {
    // The option has to be set before abort(), which closes the descriptor.
    setHardClose(socket->socketDescriptor());
    socket->abort();
}

}  // namespace

FaultHttpServer::FaultHttpServer(Fault fault) : _fault(fault) {
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            // The request buffer is not emptied after an answer, so without this flag further
            // bytes would trigger a second one.
            auto answered = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                // The property is set before the server itself ends a connection, so that
                // clientsGone() leaves those closes out.
                if (!socket->property("closedByServer").toBool()) {
                    ++_clientsGone;
                }
                socket->deleteLater();
            });
            QObject::connect(
                socket, &QTcpSocket::readyRead, socket, [this, socket, request, answered] {
                    *request += socket->readAll();
                    const qsizetype end = request->indexOf("\r\n\r\n");
                    if (*answered || end < 0) {
                        return;
                    }
                    const qsizetype lengthAt = request->indexOf("Content-Length: ");
                    // The name and the space after its colon take 16 characters, so the number
                    // starts at lengthAt + 16. Without this exact spelling the body counts as
                    // empty.
                    const qint64 length =
                        lengthAt < 0 ? 0
                                     : request->mid(lengthAt + 16).split('\r').first().toLongLong();
                    // With the blank line at offset 120 and a length of 30, the request is
                    // complete at 154 bytes.
                    if (request->size() < end + 4 + length) {
                        return;
                    }
                    *answered = true;
                    ++_requests;
                    answer(socket);
                });
        }
    });
}

QString FaultHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort());
}

quint16 FaultHttpServer::refusedPort() {
    // The system picks a free port for the probe. The number is read before the probe is
    // destroyed, which closes the port again.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when the probe goes
}

void FaultHttpServer::answer(QTcpSocket* socket) {
    // The request is already counted, so requests() rises even though nothing is sent.
    if (_fault == Fault::silent) {
        return;
    }
    // Except for a huge body, 1000 bytes are announced whatever is really sent: resetMidBody
    // delivers 100 of them, so the client can tell that the body was cut.
    const qint64 length = _fault == Fault::huge ? hugeBytes : announcedBody;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
    if (announceLength) {
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    switch (_fault) {
        // Already handled above; listed so that the switch names each fault.
        case Fault::silent:
        case Fault::stallAfterHeaders:
            return;
        case Fault::drip: {
            // As a child of the socket the timer ends with it, so no byte is written to a deleted
            // socket.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
                socket->write(" ");
                ++_bodyBytesSent;
            });
            timer->start(dripInterval);
            return;
        }
        case Fault::huge: {
            auto left = std::make_shared<qint64>(length);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                             [this, socket, left] { sendMore(socket, left.get()); });
            // Queues the first chunks; later calls come from bytesWritten as the queue drains. The
            // handler shares ownership of the remaining count, so the pointer stays valid between
            // calls.
            sendMore(socket, left.get());
            return;
        }
        case Fault::resetMidBody:
            socket->write(QByteArray(partialBody, ' '));
            _bodyBytesSent += partialBody;
            // abort() drops whatever is still queued, so the partial body is pushed out first and
            // the reset follows 50 ms later.
            socket->flush();
            socket->setProperty("closedByServer", true);
            QTimer::singleShot(50, socket, [socket] { reset(socket); });
            return;
    }
}

void FaultHttpServer::sendMore(QTcpSocket* socket, qint64* left) {
    // Keeps a few chunks queued: the body is made as the client takes it, never held whole.
    while (*left > 0 && socket->bytesToWrite() < 4 * chunkBytes &&
           socket->state() == QAbstractSocket::ConnectedState) {
        // The last chunk may be smaller. With 64 KiB chunks the loop pauses once 262144 bytes are
        // queued.
        const qint64 size = std::min(chunkBytes, *left);
        socket->write(QByteArray(size, ' '));
        *left -= size;
        _bodyBytesSent += size;
    }
    // Nothing left to queue does not mean everything was written. The close waits for the call
    // that finds the queue empty too.
    if (*left == 0 && socket->bytesToWrite() == 0) {
        socket->setProperty("closedByServer", true);
        socket->disconnectFromHost();
    }
}

FaultWebSocketServer::FaultWebSocketServer() {
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            socket->setParent(&_server);
            auto request = std::make_shared<QByteArray>();
            auto open = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, open] {
                if (*open) {
                    // Older connections are drained and their bytes dropped, so received() holds
                    // data from the newest one alone.
                    if (socket != _latest) {
                        socket->readAll();
                    } else if (_reading) {
                        _received += socket->readAll();
                    }
                    return;
                }
                *request += socket->readAll();
                const qsizetype end = request->indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                QByteArray key;
                for (const QByteArray& line : request->left(end).split('\n')) {
                    if (line.toLower().startsWith("sec-websocket-key:")) {
                        // The name is matched in lower case, but the key is cut from the original
                        // line because its base64 text is case-sensitive.
                        key = line.mid(line.indexOf(':') + 1).trimmed();
                    }
                }
                // The WebSocket handshake requires this digest of the key and a fixed identifier;
                // a client rejects the connection if it does not match.
                const QByteArray accept =
                    QCryptographicHash::hash(
                        QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                        QCryptographicHash::Sha1)
                        .toBase64();
                socket->write(
                    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                    accept + "\r\n\r\n");
                *open = true;
                _latest = socket;
                // Bytes behind the head are already frames. Assigning rather than appending also
                // discards what an earlier connection sent.
                _received = request->mid(end + 4);
                ++_connections;
            });
        }
    });
}

QString FaultWebSocketServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort());
}

bool FaultWebSocketServer::isPeerConnected() const {
    return _latest && _latest->state() == QAbstractSocket::ConnectedState;
}

void FaultWebSocketServer::send(const QByteArray& bytes) {
    // Before the first handshake there is no connection, and the bytes are dropped.
    if (_latest) {
        _latest->write(bytes);
    }
}

void FaultWebSocketServer::stopReading() {
    _reading = false;
    if (_latest) {
        // A full 1024-byte buffer makes Qt stop reading from the system, so the TCP window fills
        // and the client's writes back up.
        _latest->setReadBufferSize(1024);
    }
}

QByteArray FaultWebSocketServer::frameHeader(quint8 opcode, qint64 length, bool final) {
    QByteArray header;
    header += static_cast<char>((final ? 0x80 : 0x00) | opcode);
    // Lengths up to 125 fit in the second byte; 126 and 127 there announce a longer length field.
    // A final frame with opcode 1 and 300 bytes starts 0x81, 126, 1, 44.
    if (length < 126) {
        header += static_cast<char>(length);
    } else if (length < 65536) {
        header += static_cast<char>(126);
        header += static_cast<char>(length >> 8);
        header += static_cast<char>(length & 0xFF);
    } else {
        header += static_cast<char>(127);
        // Eight bytes, highest first: 65536 becomes 0, 0, 0, 0, 0, 1, 0, 0.
        for (int shift = 56; shift >= 0; shift -= 8) {
            header += static_cast<char>((length >> shift) & 0xFF);
        }
    }
    return header;
}

QByteArray FaultWebSocketServer::frame(quint8 opcode, const QByteArray& payload, bool final,
                                       quint8 reservedBits) {
    QByteArray bytes = frameHeader(opcode, payload.size(), final);
    // The reserved bits sit just below the final flag: a value of 4 turns a first byte of 0x81
    // into 0xC1.
    bytes[0] = static_cast<char>(bytes[0] | ((reservedBits & 0x7) << 4));
    return bytes + payload;
}

}  // namespace velmo::test
