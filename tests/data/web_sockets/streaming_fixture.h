// Test doubles of the streaming connection: timers moved by hand, and a WebSocket server on
// loopback that answers the client's ping, pushes frames and drops connections on request.
#pragma once

#include "data/web_sockets/countdown_timer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmo::test {

// One-shot timers that fire only when the test advances time.
class ManualTimers {
public:
    [[nodiscard]] data::StartCountdownTimer factory() {
        return [this](std::chrono::milliseconds interval, std::function<void()> onTimeout) {
            auto entry = std::make_shared<Entry>(Entry{_now + interval, std::move(onTimeout)});
            _entries.push_back(entry);
            return std::make_unique<Handle>(entry);
        };
    }

    // Moves time forward, firing due timers in order (timers started meanwhile included).
    void advance(std::chrono::milliseconds by) {
        const auto until = _now + by;
        while (true) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : _entries) {
                if (!entry->cancelled && !entry->fired && entry->due <= until &&
                    (!next || entry->due < next->due)) {
                    next = entry;
                }
            }
            if (!next) {
                break;
            }
            _now = next->due;
            next->fired = true;
            const auto callback = next->onTimeout;
            callback();
        }
        _now = until;
        std::erase_if(_entries, [](const auto& entry) { return entry->cancelled || entry->fired; });
    }

    [[nodiscard]] int pending() const {
        int count = 0;
        for (const auto& entry : _entries) {
            count += (!entry->cancelled && !entry->fired) ? 1 : 0;
        }
        return count;
    }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> onTimeout;
        bool cancelled = false;
        bool fired = false;
    };
    class Handle final : public data::CountdownTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) {}
        ~Handle() override { _entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> _entry;
    };

    std::chrono::milliseconds _now{0};
    std::vector<std::shared_ptr<Entry>> _entries;
};

class StreamingServer {
public:
    StreamingServer() : _server(QStringLiteral("streaming"), QWebSocketServer::NonSecureMode) {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
            while (QWebSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(&_server);
                ++_accepted;
                _open.append(socket);
                QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
                    _open.removeAll(socket);
                    socket->deleteLater();
                });
                QObject::connect(
                    socket, &QWebSocket::textMessageReceived, socket,
                    [this, socket](const QString&) {
                        if (answerPing) {
                            socket->sendTextMessage(QStringLiteral("{\"command\":\"pong\"}"));
                        }
                    });
            }
        });
    }

    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort());
    }
    // Connections accepted so far, and those still open.
    [[nodiscard]] int accepted() const { return _accepted; }
    [[nodiscard]] int open() const { return int(_open.size()); }

    void push(const QString& frame) {
        for (QWebSocket* socket : _open) {
            socket->sendTextMessage(frame);
        }
    }
    void dropAll() {
        for (QWebSocket* socket : QList<QWebSocket*>(_open)) {
            socket->close();
        }
    }

    bool answerPing = true;

private:
    // Before the server, which closes its sockets as it goes.
    QList<QWebSocket*> _open;
    int _accepted = 0;
    QWebSocketServer _server;
};

}  // namespace velmo::test
