#include "domain/connection/models/device_connection_data.h"

#include "core/utilities/iterable_utils.h"

#include <array>

using namespace Qt::StringLiterals;

namespace velmo::domain {

QString toText(ServerConnectionStatus status) {
    switch (status) {
        case ServerConnectionStatus::connected:
            return u"ServerConnectionStatus.connected"_s;
        case ServerConnectionStatus::connecting:
            return u"ServerConnectionStatus.connecting"_s;
        case ServerConnectionStatus::disconnected:
            return u"ServerConnectionStatus.disconnected"_s;
        case ServerConnectionStatus::waitingToRetry:
            return u"ServerConnectionStatus.waitingToRetry"_s;
    }
    return {};
}

bool Location::isUndefined() const {
    return core::everyNull(std::array{city, country});
}

bool DeviceConnectionData::hasNoInternetConnection() const {
    return connectivity == core::ConnectivityReading::none;
}

bool DeviceConnectionData::isLoadingData() const {
    return serverStatus == ServerConnectionStatus::connected && !connectionData;
}

bool DeviceConnectionData::canRetryNow() const {
    return serverStatus == ServerConnectionStatus::waitingToRetry && retryInSeconds > 0 &&
           !hasNoInternetConnection();
}

bool DeviceConnectionData::isTryingToConnectToServer() const {
    return serverStatus == ServerConnectionStatus::connecting ||
           (serverStatus == ServerConnectionStatus::waitingToRetry && !hasNoInternetConnection());
}

}  // namespace velmo::domain
