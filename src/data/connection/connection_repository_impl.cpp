#include "data/connection/connection_repository_impl.h"

#include "core/async/combine_latest.h"
#include "data/connection/connection_data_mapper.h"

namespace velmo::data {

namespace {

domain::ServerConnectionStatus toDomain(rpc::RpcStreamStatus status) {
    switch (status) {
        case rpc::RpcStreamStatus::connected:
            return domain::ServerConnectionStatus::connected;
        case rpc::RpcStreamStatus::connecting:
            return domain::ServerConnectionStatus::connecting;
        case rpc::RpcStreamStatus::disconnected:
            return domain::ServerConnectionStatus::disconnected;
        case rpc::RpcStreamStatus::waitingToRetry:
            return domain::ServerConnectionStatus::waitingToRetry;
    }
    return domain::ServerConnectionStatus::disconnected;
}

}  // namespace

ConnectionRepositoryImpl::ConnectionRepositoryImpl(
    std::shared_ptr<ServerPodWebSocketProvider> provider,
    std::shared_ptr<core::InternetConnectionManager> manager)
    : _provider(std::move(provider)), _manager(std::move(manager)) {}

domain::DeviceConnectionData ConnectionRepositoryImpl::combine(
    const protocol::StreamMessage& message, rpc::RpcStreamStatus status,
    core::ConnectivityReading reading, int retryIn) {
    domain::DeviceConnectionData data;
    data.connectivity = reading;
    data.serverStatus = toDomain(status);
    data.retryInSeconds = status == rpc::RpcStreamStatus::waitingToRetry ? retryIn : 0;
    // A report only counts while the connection that carried it is up.
    if (status == rpc::RpcStreamStatus::connected) {
        if (const auto* report = std::get_if<protocol::devices::DeviceConnectionStatus>(&message)) {
            data.connectionData = ConnectionDataMapper::fromEntity(*report);
        }
    }
    return data;
}

core::Stream<domain::DeviceConnectionData> ConnectionRepositoryImpl::observeConnectionData() {
    return core::combineLatest(
        [](const protocol::StreamMessage& message, rpc::RpcStreamStatus status,
           core::ConnectivityReading reading,
           int retryIn) { return combine(message, status, reading, retryIn); },
        _provider->onDeviceConnectionStatusChanged(), _provider->onConnectionStatusChanged(),
        _manager->onConnectivityChanged(), _provider->onRetryCountdown());
}

void ConnectionRepositoryImpl::retryNow() {
    _provider->retryNow();
}

}  // namespace velmo::data
