#include "data/device/device_di.h"

#include "core/di/service_locator.h"
#include "data/device/device_provider_impl.h"
#include "data/device/device_repository_impl.h"
#include "data/server_pod/server_pod_provider.h"
#include "domain/device/use_cases/fetch_devices_use_case.h"

namespace velmo::data {

void DeviceDI::setup() {
    auto& locator = core::getIt();
    auto provider = std::make_shared<DeviceProviderImpl>(locator.get<ServerPodProvider>());
    locator.registerSingleton<DeviceProvider>(provider);
    auto repository = std::make_shared<DeviceRepositoryImpl>(locator.get<DeviceProvider>());
    locator.registerSingleton<domain::DeviceRepository>(repository);
    locator.registerFactory<domain::FetchDevicesUseCase>([&locator] {
        return std::make_shared<domain::FetchDevicesUseCase>(
            locator.get<domain::DeviceRepository>());
    });
}

}  // namespace velmo::data
