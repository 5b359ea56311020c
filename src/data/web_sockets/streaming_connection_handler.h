// Keeps the backend's streaming connection open: reports each state it decides on and, while it
// should stay open, reopens it 5 seconds after a drop, counting down in one-second ticks.
#pragma once

#include "core/async/subscription.h"
#include "core/utilities/clock.h"
#include "rpc/rpc_client.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::data {

struct StreamingConnectionHandlerState {
    rpc::RpcStreamStatus status = rpc::RpcStreamStatus::disconnected;
    // While waiting to retry: the seconds left until the next attempt; 0 otherwise.
    int retryIn = 0;
    bool operator==(const StreamingConnectionHandlerState&) const = default;
};

class StreamingConnectionHandler final {
public:
    static constexpr int retryIntervalSeconds = 5;
    static constexpr std::chrono::seconds countdownTick{1};

    using CanReconnect = std::function<QCoro::Task<bool>()>;
    using Listener = std::function<void(const StreamingConnectionHandlerState&)>;

    StreamingConnectionHandler(
        rpc::RpcClient& client, CanReconnect canReconnect, Listener listener,
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());
    ~StreamingConnectionHandler();
    StreamingConnectionHandler(const StreamingConnectionHandler&) = delete;
    StreamingConnectionHandler& operator=(const StreamingConnectionHandler&) = delete;

    // Keeps the connection open from now on and opens it when there is none.
    QCoro::Task<void> connect();
    // Lets the connection go without reopening it.
    void close();
    // While counting down to the next attempt: makes it now. A failed attempt counts down again.
    void retryNow();
    // Stops listening to the client and stops the countdown; the handler sends nothing after.
    void dispose();

    [[nodiscard]] int retryIn() const { return _retryIn; }
    [[nodiscard]] bool isCountingDown() const { return static_cast<bool>(_countdownTimer); }

private:
    void _onConnectionStatusChanged();
    QCoro::Task<void> _onCountDown();
    void _startCountdownTimer();
    void _send(rpc::RpcStreamStatus status);

    rpc::RpcClient& _client;
    CanReconnect _canReconnect;
    Listener _listener;
    std::shared_ptr<const core::Clock> _clock;
    int _retryIn = 0;
    std::unique_ptr<core::Clock::Timer> _countdownTimer;
    bool _keepAlive = true;
    bool _disposed = false;
    core::Subscription _statusSubscription;
    // Lets a countdown step that resumes late see whether the handler is still there.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace velmo::data
