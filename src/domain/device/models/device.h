// One computer the backend has on record for the signed-in employee.
#pragma once

#include "core/platform/device_info/device_info.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmo::domain {

struct Device {
    qint64 id = 0;
    QString name;
    QString serialNumber;
    std::optional<QString> udid;
    QString model;
    core::OperatingSystem system = core::OperatingSystem::unknown;
    // Both in UTC, as the backend sends them.
    QDateTime addedDate;
    QDateTime lastUpdated;
    bool isDefault = false;

    bool operator==(const Device&) const = default;
};

[[nodiscard]] size_t qHash(const Device& device, size_t seed = 0) noexcept;

// Whether `device` is the computer that reports `info`: the same serial number, or else the same
// hardware UUID (letter case and surrounding spaces aside; an empty value matches nothing).
[[nodiscard]] bool isSameComputer(const Device& device, const core::DeviceInfo& info);

}  // namespace velmo::domain
