// The platform's connectivity monitor: the current kind of network connection and a stream of
// changes. QNetworkInformation serves where a backend loads; elsewhere the interfaces are read.
#pragma once

#include "core/async/stream.h"

#include <QCoroTask>

#include <memory>

namespace velmo::core {

enum class ConnectivityReading { wifi, ethernet, mobile, bluetooth, vpn, other, none };

class ConnectivityMonitor {
public:
    virtual ~ConnectivityMonitor() = default;
    [[nodiscard]] virtual QCoro::Task<ConnectivityReading> checkConnectivity() = 0;
    // Changes only: a listener hears the readings reported after it subscribed.
    [[nodiscard]] virtual Stream<ConnectivityReading> onConnectivityChanged() = 0;

    // The monitor of this computer; one per process (only one QNetworkInformation backend can be
    // loaded).
    [[nodiscard]] static std::shared_ptr<ConnectivityMonitor> platform();
};

}  // namespace velmo::core
