// Turns the backend's device connection status into the domain's connection data.
#pragma once

#include "domain/connection/models/connection_data.h"
#include "protocol/devices_client.h"

namespace velmo::data {

struct ConnectionDataMapper {
    [[nodiscard]] static domain::ConnectionData fromEntity(
        const protocol::devices::DeviceConnectionStatus& status);
};

}  // namespace velmo::data
