#include "domain/device/models/device.h"

#include <QHash>

namespace velmo::domain {

size_t qHash(const Device& device, size_t seed) noexcept {
    return qHashMulti(seed, device.id, device.name, device.serialNumber,
                      device.udid.value_or(QString()), device.udid.has_value(), device.model,
                      static_cast<int>(device.system), device.addedDate, device.lastUpdated,
                      device.isDefault);
}

namespace {

bool sameIdentifier(const QString& a, const QString& b) {
    const QString left = a.trimmed();
    return !left.isEmpty() && left.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool isSameComputer(const Device& device, const core::DeviceInfo& info) {
    return sameIdentifier(device.serialNumber, info.serialNumber) ||
           (device.udid && sameIdentifier(*device.udid, info.udid));
}

}  // namespace velmo::domain
