// Registrations of the device list, in the signed-in scope.
#pragma once

namespace velmo::data {

class DeviceDI final {
public:
    // DeviceProvider, DeviceRepository (singletons), FetchDevicesUseCase (factory). Needs the
    // ServerPodProvider to exist already.
    static void setup();
};

}  // namespace velmo::data
