// The backend's report about this device: its public IP address and where that address is.
#pragma once

#include "domain/connection/models/location.h"

#include <QString>

namespace velmo::domain {

struct ConnectionData {
    QString ip;
    Location location;

    bool operator==(const ConnectionData&) const = default;
};

}  // namespace velmo::domain
