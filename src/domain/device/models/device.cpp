#include "domain/device/models/device.h"

#include <QHash>

namespace velmo::domain {

size_t qHash(const Device& device, size_t seed) noexcept {
    return qHashMulti(seed, device.id, device.name, device.serialNumber,
                      device.udid.value_or(QString()), device.udid.has_value(), device.model,
                      static_cast<int>(device.system), device.addedDate, device.lastUpdated,
                      device.isDefault);
}

}  // namespace velmo::domain
