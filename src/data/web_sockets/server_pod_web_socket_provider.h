// The streaming connection with the one endpoint whose pushed messages the program consumes: the
// device's connection status.
#pragma once

#include "data/web_sockets/server_pod_web_socket_provider_core.h"
#include "data/web_sockets/web_socket_endpoint.h"

#include <memory>

namespace velmo::data {

class ServerPodWebSocketProvider final : public ServerPodWebSocketProviderCore {
public:
    ServerPodWebSocketProvider(
        std::shared_ptr<core::InternetConnectionManager> internetConnectionManager,
        const std::shared_ptr<ServerPodClientProvider>& clientProvider, VpnCheck isVpnActive = {},
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    // The latest message pushed to "devices.deviceStatus" (a DeviceConnectionStatus or a
    // ServerException), std::monostate when none; taking it starts the connection.
    [[nodiscard]] core::Stream<protocol::StreamMessage> onDeviceConnectionStatusChanged();

    void onWebSocketConnected() override;
    void onWebSocketDisconnected() override;
    void disconnectWebSocket() override;
    void dispose() override;

private:
    void _setUpStreamsOnConnect();
    void _resetStreamsOnDisconnect();

    WebSocketEndpoint _deviceConnectionStatusEndpoint;
    std::vector<WebSocketEndpoint*> _endpoints;
};

}  // namespace velmo::data
