#include "data/web_sockets/server_pod_web_socket_provider.h"

namespace velmo::data {

ServerPodWebSocketProvider::ServerPodWebSocketProvider(
    std::shared_ptr<core::InternetConnectionManager> internetConnectionManager,
    const std::shared_ptr<ServerPodClientProvider>& clientProvider, VpnCheck isVpnActive,
    std::shared_ptr<const core::Clock> clock)
    : ServerPodWebSocketProviderCore(std::move(internetConnectionManager), clientProvider,
                                     std::move(isVpnActive), std::move(clock)),
      _deviceConnectionStatusEndpoint(clientProvider->client().modules.device.deviceStatus),
      _endpoints{&_deviceConnectionStatusEndpoint} {}

core::Stream<protocol::StreamMessage>
ServerPodWebSocketProvider::onDeviceConnectionStatusChanged() {
    attachToStreamingServer();
    return _deviceConnectionStatusEndpoint.onChanged();
}

void ServerPodWebSocketProvider::onWebSocketConnected() {
    ServerPodWebSocketProviderCore::onWebSocketConnected();
    _setUpStreamsOnConnect();
}

void ServerPodWebSocketProvider::onWebSocketDisconnected() {
    ServerPodWebSocketProviderCore::onWebSocketDisconnected();
    _resetStreamsOnDisconnect();
}

void ServerPodWebSocketProvider::disconnectWebSocket() {
    _resetStreamsOnDisconnect();
    ServerPodWebSocketProviderCore::disconnectWebSocket();
}

void ServerPodWebSocketProvider::dispose() {
    for (WebSocketEndpoint* endpoint : _endpoints) {
        endpoint->dispose();
    }
    ServerPodWebSocketProviderCore::dispose();
}

void ServerPodWebSocketProvider::_setUpStreamsOnConnect() {
    for (WebSocketEndpoint* endpoint : _endpoints) {
        endpoint->setUpListener();
    }
}

void ServerPodWebSocketProvider::_resetStreamsOnDisconnect() {
    for (WebSocketEndpoint* endpoint : _endpoints) {
        endpoint->reset();
    }
}

}  // namespace velmo::data
