// Joins the latest pushed device status, the streaming connection's state and the connectivity
// reading into one picture of this computer's connection.
#pragma once

#include "core/managers/internet_connection_manager.h"
#include "data/web_sockets/server_pod_web_socket_provider.h"
#include "domain/connection/repository/connection_repository.h"
#include "protocol/stream_message.h"

#include <memory>

namespace velmo::data {

class ConnectionRepositoryImpl final : public domain::ConnectionRepository {
public:
    ConnectionRepositoryImpl(std::shared_ptr<ServerPodWebSocketProvider> provider,
                             std::shared_ptr<core::InternetConnectionManager> manager);

    core::Stream<domain::DeviceConnectionData> observeConnectionData() override;
    void retryNow() override;

    // One combined value from the latest of each source.
    [[nodiscard]] static domain::DeviceConnectionData combine(
        const protocol::StreamMessage& message, rpc::RpcStreamStatus status,
        core::ConnectivityReading reading, int retryIn = 0);

private:
    std::shared_ptr<ServerPodWebSocketProvider> _provider;
    std::shared_ptr<core::InternetConnectionManager> _manager;
};

}  // namespace velmo::data
