#include "data/connection/connection_data_mapper.h"

namespace velmo::data {

domain::ConnectionData ConnectionDataMapper::fromEntity(
    const protocol::devices::DeviceConnectionStatus& status) {
    domain::Location location;
    if (const auto& wire = status.location()) {
        location.city = wire->city().name();
        location.country = wire->country().name();
        location.countryCode = wire->country().code();
    }
    return domain::ConnectionData{status.ip(), location};
}

}  // namespace velmo::data
