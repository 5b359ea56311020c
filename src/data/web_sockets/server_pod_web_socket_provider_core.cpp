#include "data/web_sockets/server_pod_web_socket_provider_core.h"

#include "core/async/tasks.h"
#include "core/diagnostics/diagnostics_log.h"
#include "core/managers/vpn_connection_manager.h"
#include "rpc/connectivity_watcher.h"

namespace velmo::data {

using rpc::RpcStreamStatus;

namespace {

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

QString nameOf(RpcStreamStatus status) {
    switch (status) {
        case RpcStreamStatus::connected:
            return QStringLiteral("connected");
        case RpcStreamStatus::connecting:
            return QStringLiteral("connecting");
        case RpcStreamStatus::disconnected:
            return QStringLiteral("disconnected");
        case RpcStreamStatus::waitingToRetry:
            return QStringLiteral("waiting to retry");
    }
    return {};
}

}  // namespace

ServerPodWebSocketProviderCore::ServerPodWebSocketProviderCore(
    std::shared_ptr<core::InternetConnectionManager> internetConnectionManager,
    std::shared_ptr<ServerPodClientProvider> clientProvider, VpnCheck isVpnActive,
    std::shared_ptr<const core::Clock> clock)
    : _internetConnectionManager(std::move(internetConnectionManager)),
      _clientProvider(std::move(clientProvider)),
      _isVpnActive(isVpnActive ? std::move(isVpnActive) : VpnCheck([] {
          return core::VpnConnectionManager::isVpnActive();
      })),
      _clock(std::move(clock)) {}

ServerPodWebSocketProviderCore::~ServerPodWebSocketProviderCore() {
    // A provider dropped without dispose() must still leave no listener on the client.
    _dropHandler();
}

core::Stream<RpcStreamStatus> ServerPodWebSocketProviderCore::onConnectionStatusChanged() const {
    return _connectionStatus.stream();
}

core::Stream<int> ServerPodWebSocketProviderCore::onRetryCountdown() const {
    return _retryCountdown.stream();
}

void ServerPodWebSocketProviderCore::retryNow() {
    if (_connectionHandler) {
        _connectionHandler->retryNow();
    }
}

void ServerPodWebSocketProviderCore::attachToStreamingServer() {
    if (!_connectionHandler && !_connectionStatus.isClosed()) {
        core::runDetached(connectWebSocket(), "connecting the streaming connection");
    }
}

QCoro::Task<void> ServerPodWebSocketProviderCore::connectWebSocket() {
    _initializeStreamingConnectionHandler();
    _initializeVpnConnectionListener();
    auto connecting = _connectionHandler->connect();
    co_await std::move(connecting);
}

void ServerPodWebSocketProviderCore::_initializeStreamingConnectionHandler() {
    if (!client().hasConnectivityWatcher()) {
        // Closes the connection whenever the network is lost.
        client().setConnectivityWatcher(std::make_shared<rpc::ConnectivityWatcher>(
            _internetConnectionManager->onConnectivityChanged(), _clock));
    }
    if (_connectionHandler) {
        return;
    }
    const auto manager = _internetConnectionManager;
    _connectionHandler = std::make_unique<StreamingConnectionHandler>(
        client(), [manager] { return answer(manager->hasInternet()); },
        [this](const StreamingConnectionHandlerState& state) { _onHandlerState(state); }, _clock);
}

void ServerPodWebSocketProviderCore::_initializeVpnConnectionListener() {
    _vpnSubscription.cancel();
    _vpnSubscription = _internetConnectionManager->onConnectivityChanged().listen(
        [this](const core::ConnectivityReading&) {
            core::runDetached(_checkVpn(), "checking for a VPN");
        });
}

QCoro::Task<void> ServerPodWebSocketProviderCore::_checkVpn() {
    const std::weak_ptr<bool> alive = _alive;
    auto checking = _isVpnActive();
    const bool active = co_await std::move(checking);
    if (!alive.lock() || _connectionStatus.isClosed()) {
        co_return;
    }
    // An answer that arrives while offline is not kept: the change counts once back online.
    if (active != _lastVpnActive && _internetConnectionManager->hasInternet()) {
        _lastVpnActive = active;
        reconnectWebSocket();
    }
}

void ServerPodWebSocketProviderCore::_onHandlerState(const StreamingConnectionHandlerState& state) {
    const std::optional<RpcStreamStatus>& previous = _connectionStatus.value();
    const bool cameUp = state.status == RpcStreamStatus::connected &&
                        previous != RpcStreamStatus::connected && !_isConnected;
    const bool lost = state.status == RpcStreamStatus::waitingToRetry ||
                      (state.status == RpcStreamStatus::disconnected && _isConnected);
    // The count first: a combined picture then sees the seconds with the state they belong to.
    if (_retryCountdown.value() != state.retryIn) {
        _retryCountdown.add(state.retryIn);
    }
    if (previous != state.status) {
        core::DiagnosticsLog::instance().recordConnection(QStringLiteral("server: ") +
                                                          nameOf(state.status));
    }
    _connectionStatus.add(state.status);
    if (cameUp) {
        onWebSocketConnected();
    } else if (lost) {
        onWebSocketDisconnected();
    }
}

void ServerPodWebSocketProviderCore::_dropHandler() {
    if (_connectionHandler) {
        _connectionHandler->dispose();
        _connectionHandler->close();
        _connectionHandler.reset();
    }
}

void ServerPodWebSocketProviderCore::disconnectWebSocket() {
    _dropHandler();
    // The endpoint streams were reset with it; the next connection must set them up again even
    // when the old socket ends before the new handler reports anything.
    _isConnected = false;
}

void ServerPodWebSocketProviderCore::reconnectWebSocket() {
    disconnectWebSocket();
    core::runDetached(connectWebSocket(), "reconnecting the streaming connection");
}

void ServerPodWebSocketProviderCore::dispose() {
    disconnectWebSocket();
    _vpnSubscription.cancel();
    _connectionStatus.close();
    _retryCountdown.close();
}

}  // namespace velmo::data
