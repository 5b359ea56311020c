#include "data/device/device_provider_impl.h"

#include "data/device/device_mapper.h"
#include "data/server_pod/server_pod_provider.h"

namespace velmo::data {

QCoro::Task<QList<domain::Device>> DeviceProviderImpl::fetchDevices() {
    // Keep the provider alive across the call even if the scope is popped meanwhile.
    const auto provider = _serverPodProvider;
    auto pending = provider->myDevices();
    const auto records = co_await std::move(pending);
    QList<domain::Device> devices;
    devices.reserve(records.size());
    for (const auto& record : records) {
        devices.append(DeviceMapper::fromEntity(record));
    }
    co_return devices;
}

}  // namespace velmo::data
