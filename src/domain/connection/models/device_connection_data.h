// The combined picture of this computer's connection that the General page shows.
#pragma once

#include "core/managers/connectivity_monitor.h"
#include "domain/connection/models/connection_data.h"
#include "domain/connection/models/server_connection_status.h"

#include <optional>

namespace velmo::domain {

struct DeviceConnectionData {
    core::ConnectivityReading connectivity = core::ConnectivityReading::none;
    ServerConnectionStatus serverStatus = ServerConnectionStatus::disconnected;
    // Present only while connected and the latest pushed message is a device status.
    std::optional<ConnectionData> connectionData;
    // While waiting to retry: the seconds left until the next attempt; 0 otherwise.
    int retryInSeconds = 0;

    bool operator==(const DeviceConnectionData&) const = default;

    [[nodiscard]] bool hasNoInternetConnection() const;
    // Connected, but the backend has not reported yet.
    [[nodiscard]] bool isLoadingData() const;
    // A retry only counts as trying while some network is there to try on.
    [[nodiscard]] bool isTryingToConnectToServer() const;
    // Counting down to the next attempt, with a network to try on: an attempt can be made now.
    [[nodiscard]] bool canRetryNow() const;
};

}  // namespace velmo::domain
