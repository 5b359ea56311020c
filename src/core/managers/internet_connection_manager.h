// Follows the connectivity monitor and keeps the latest reading, so any part can ask at once
// whether some network is there or follow the readings.
#pragma once

#include "core/async/stream.h"
#include "core/managers/connectivity_monitor.h"

#include <memory>

namespace velmo::core {

class InternetConnectionManager {
public:
    explicit InternetConnectionManager(
        std::shared_ptr<ConnectivityMonitor> monitor = ConnectivityMonitor::platform());
    virtual ~InternetConnectionManager();

    // False while the latest reading is none, which is also the reading before the first answer.
    [[nodiscard]] bool hasInternet() const;
    // Replays the latest reading to a new listener, then every later one.
    [[nodiscard]] Stream<ConnectivityReading> onConnectivityChanged() const;

private:
    void _initializeSubscription();

    std::shared_ptr<ConnectivityMonitor> _monitor;
    ReplayStream<ConnectivityReading> _connectionStatusController{ConnectivityReading::none};
    Subscription _changes;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace velmo::core
