// Wire UserDevice to domain Device.
#pragma once

#include "domain/device/models/device.h"
#include "protocol/devices_client.h"

namespace velmo::data {

class DeviceMapper final {
public:
    [[nodiscard]] static domain::Device fromEntity(const protocol::devices::UserDevice& wire);
    // Both enumerations list the same systems in the same order.
    [[nodiscard]] static core::OperatingSystem fromEntity(protocol::devices::OperatingSystem wire);
};

}  // namespace velmo::data
