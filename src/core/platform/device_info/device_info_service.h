// Reads this computer's identity: the hardware information gathered once at start-up plus the
// serial number asked anew from the native host on every call.
#pragma once

#include "core/platform/device_info/device_info.h"
#include "core/platform/device_info/hardware_info.h"

#include <QCoroTask>

#include <memory>

namespace velmo::core {

class DeviceInfoService final {
public:
    // Gathers the hardware information once, away from the user-interface thread.
    static QCoro::Task<void> init();
    // Throws AppException (message: the failure's text form) when the identity cannot be read;
    // for a missing serial number that text is "errors.failedToGetSerialNumber".
    static QCoro::Task<DeviceInfo> getDeviceInfo();

    // Test hooks: the hardware source used by init(), and forgetting what it gathered.
    static void setHardwareInfoSource(std::shared_ptr<HardwareInfoSource> source);
    static void reset();
};

}  // namespace velmo::core
