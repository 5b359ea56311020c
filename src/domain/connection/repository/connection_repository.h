// Source of the combined connection picture.
#pragma once

#include "core/async/stream.h"
#include "domain/connection/models/device_connection_data.h"

namespace velmo::domain {

class ConnectionRepository {
public:
    virtual ~ConnectionRepository() = default;
    // A new, independent stream per call; it starts the streaming connection if needed.
    [[nodiscard]] virtual core::Stream<DeviceConnectionData> observeConnectionData() = 0;
    // While waiting to retry the streaming connection: tries at once. Nothing otherwise.
    virtual void retryNow() = 0;
};

}  // namespace velmo::domain
