// This computer's identity in the backend's terms.
#pragma once

#include "core/platform/device_info/device_info.h"
#include "protocol/devices_client.h"

namespace velmo::data {

struct OperatingSystemMapper {
    // The two enumerations list the same systems in the same order.
    [[nodiscard]] static protocol::devices::OperatingSystem toEntity(core::OperatingSystem system) {
        return protocol::devices::operatingSystemFromIndex(static_cast<qint64>(system))
            .value_or(protocol::devices::OperatingSystem::unknown);
    }
};

struct DeviceInfoMapper {
    [[nodiscard]] static protocol::devices::DeviceInfo toEntity(const core::DeviceInfo& info) {
        return protocol::devices::DeviceInfo(info.serialNumber, info.udid, info.model, info.name,
                                             OperatingSystemMapper::toEntity(info.system));
    }
};

}  // namespace velmo::data
