// Owns the streaming connection of the signed-in session: its reconnecting handler, the state it
// publishes, and the VPN watch that reopens it when a VPN comes up or goes down.
#pragma once

#include "core/async/stream.h"
#include "core/managers/internet_connection_manager.h"
#include "core/utilities/clock.h"
#include "data/server_pod/server_pod_client_provider.h"
#include "data/web_sockets/streaming_connection_handler.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmo::data {

class ServerPodWebSocketProviderCore {
public:
    using VpnCheck = std::function<QCoro::Task<bool>()>;

    ServerPodWebSocketProviderCore(
        std::shared_ptr<core::InternetConnectionManager> internetConnectionManager,
        std::shared_ptr<ServerPodClientProvider> clientProvider, VpnCheck isVpnActive = {},
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());
    virtual ~ServerPodWebSocketProviderCore();
    ServerPodWebSocketProviderCore(const ServerPodWebSocketProviderCore&) = delete;
    ServerPodWebSocketProviderCore& operator=(const ServerPodWebSocketProviderCore&) = delete;

    // Starts with "disconnected", then every state the handler decides on.
    [[nodiscard]] core::Stream<rpc::RpcStreamStatus> onConnectionStatusChanged() const;
    // Starts with 0; while waiting to retry, the seconds left until the next attempt.
    [[nodiscard]] core::Stream<int> onRetryCountdown() const;
    // While waiting to retry: tries at once.
    void retryNow();

    // Connects unless a connection is already being kept.
    void attachToStreamingServer();

    QCoro::Task<void> connectWebSocket();
    virtual void disconnectWebSocket();
    virtual void reconnectWebSocket();

    virtual void onWebSocketConnected() { _isConnected = true; }
    virtual void onWebSocketDisconnected() { _isConnected = false; }

    // Closes the connection for good, stops the VPN watch and ends the state stream.
    virtual void dispose();

    [[nodiscard]] bool hasConnectionHandler() const {
        return static_cast<bool>(_connectionHandler);
    }

protected:
    [[nodiscard]] rpc::RpcClient& client() const { return _clientProvider->client(); }

private:
    void _initializeStreamingConnectionHandler();
    void _initializeVpnConnectionListener();
    QCoro::Task<void> _checkVpn();
    void _onHandlerState(const StreamingConnectionHandlerState& state);
    void _dropHandler();

    std::shared_ptr<core::InternetConnectionManager> _internetConnectionManager;
    std::shared_ptr<ServerPodClientProvider> _clientProvider;
    VpnCheck _isVpnActive;
    std::shared_ptr<const core::Clock> _clock;
    core::ReplayStream<rpc::RpcStreamStatus> _connectionStatus{rpc::RpcStreamStatus::disconnected};
    core::ReplayStream<int> _retryCountdown{0};
    bool _isConnected = false;
    std::unique_ptr<StreamingConnectionHandler> _connectionHandler;
    core::Subscription _vpnSubscription;
    std::optional<bool> _lastVpnActive;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace velmo::data
