#include "data/web_sockets/streaming_connection_handler.h"

#include "core/async/tasks.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"

#include <QDebug>

namespace velmo::data {

using rpc::RpcStreamStatus;

StreamingConnectionHandler::StreamingConnectionHandler(rpc::RpcClient& client,
                                                       CanReconnect canReconnect, Listener listener,
                                                       std::shared_ptr<const core::Clock> clock)
    : _client(client),
      _canReconnect(std::move(canReconnect)),
      _listener(std::move(listener)),
      _clock(std::move(clock)),
      _keepAlive(client.streamStatus() != RpcStreamStatus::disconnected) {
    _statusSubscription =
        _client.statusChanges().listen([this](RpcStreamStatus) { _onConnectionStatusChanged(); });
}

StreamingConnectionHandler::~StreamingConnectionHandler() {
    dispose();
}

QCoro::Task<void> StreamingConnectionHandler::connect() {
    _keepAlive = true;
    if (_client.streamStatus() != RpcStreamStatus::disconnected) {
        co_return;
    }
    const std::weak_ptr<bool> alive = _alive;
    try {
        auto opening = _client.openStream();
        co_await std::move(opening);
    } catch (const std::exception& error) {
        // Nothing was opened, so no drop will be reported: count down as after one.
        qCWarning(lcStream).noquote()
            << "Opening the streaming connection failed:"
            << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
        if (alive.lock() && !_disposed) {
            _onConnectionStatusChanged();
        }
    }
}

void StreamingConnectionHandler::close() {
    _keepAlive = false;
    core::runDetached(_client.closeStream(), "closing the streaming connection");
}

void StreamingConnectionHandler::retryNow() {
    if (_disposed || !_countdownTimer || !_keepAlive) {
        return;
    }
    // The countdown's last tick, at once.
    _countdownTimer.reset();
    _retryIn = 1;
    core::runDetached(_onCountDown(), "retrying the streaming connection now");
}

void StreamingConnectionHandler::dispose() {
    _statusSubscription.cancel();
    _disposed = true;
    _countdownTimer.reset();
}

void StreamingConnectionHandler::_send(RpcStreamStatus status) {
    if (!_disposed && _listener) {
        _listener(StreamingConnectionHandlerState{
            status, status == RpcStreamStatus::waitingToRetry ? _retryIn : 0});
    }
}

void StreamingConnectionHandler::_onConnectionStatusChanged() {
    if (_disposed) {
        return;
    }
    switch (_client.streamStatus()) {
        case RpcStreamStatus::connected:
            _retryIn = 0;
            // Ticks change nothing while the connection is up; the next drop starts a fresh count.
            _countdownTimer.reset();
            _send(RpcStreamStatus::connected);
            break;
        case RpcStreamStatus::connecting:
            _retryIn = 0;
            _send(RpcStreamStatus::connecting);
            break;
        case RpcStreamStatus::disconnected:
        case RpcStreamStatus::waitingToRetry:
            if (_keepAlive) {
                _retryIn = retryIntervalSeconds;
                _send(RpcStreamStatus::waitingToRetry);
                _countdownTimer.reset();
                _startCountdownTimer();
            } else {
                _retryIn = 0;
                _send(RpcStreamStatus::disconnected);
            }
            break;
    }
}

void StreamingConnectionHandler::_startCountdownTimer() {
    const std::weak_ptr<bool> alive = _alive;
    _countdownTimer = _clock->startTimer(countdownTick, [this, alive] {
        if (alive.lock() && !_disposed) {
            core::runDetached(_onCountDown(), "the reconnect countdown");
        }
    });
}

QCoro::Task<void> StreamingConnectionHandler::_onCountDown() {
    const std::weak_ptr<bool> alive = _alive;
    --_retryIn;
    if (_retryIn > 0) {
        _send(RpcStreamStatus::waitingToRetry);
    } else {
        auto asking = _canReconnect();
        const bool canReconnect = co_await std::move(asking);
        if (!alive.lock() || _disposed) {
            co_return;
        }
        if (canReconnect) {
            bool failed = false;
            try {
                auto opening = _client.openStream();
                co_await std::move(opening);
            } catch (const std::exception& error) {
                qCWarning(lcStream).noquote()
                    << "Reopening the streaming connection failed:"
                    << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
                failed = true;
            }
            if (!alive.lock() || _disposed) {
                co_return;
            }
            if (failed) {
                // Nothing was opened, so no drop will be reported: count down the full interval
                // as after one, instead of trying again at the next tick.
                _onConnectionStatusChanged();
                co_return;
            }
        }
    }
    // A connection that came up meanwhile stopped the count; don't restart it.
    if (_client.streamStatus() != RpcStreamStatus::connected) {
        _startCountdownTimer();
    }
}

}  // namespace velmo::data
