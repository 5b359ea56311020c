// Devices from the backend's "devices.myDevices", guarded by the server pod provider.
#pragma once

#include "data/device/device_provider.h"

#include <memory>

namespace velmo::data {

class ServerPodProvider;

class DeviceProviderImpl final : public DeviceProvider {
public:
    explicit DeviceProviderImpl(std::shared_ptr<ServerPodProvider> serverPodProvider)
        : _serverPodProvider(std::move(serverPodProvider)) {}

    QCoro::Task<QList<domain::Device>> fetchDevices() override;

private:
    std::shared_ptr<ServerPodProvider> _serverPodProvider;
};

}  // namespace velmo::data
