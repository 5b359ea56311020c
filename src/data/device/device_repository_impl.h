// Forwards to the device provider; no caching, every call asks the backend.
#pragma once

#include "data/device/device_provider.h"
#include "domain/device/repository/device_repository.h"

#include <memory>

namespace velmo::data {

class DeviceRepositoryImpl final : public domain::DeviceRepository {
public:
    explicit DeviceRepositoryImpl(std::shared_ptr<DeviceProvider> provider)
        : _provider(std::move(provider)) {}

    QCoro::Task<QList<domain::Device>> fetchDevices() override { return _provider->fetchDevices(); }

private:
    std::shared_ptr<DeviceProvider> _provider;
};

}  // namespace velmo::data
