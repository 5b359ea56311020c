// One computer the backend has on record for the signed-in employee.
#pragma once

#include "core/platform/device_info/device_info.h"

#include <QDateTime>
#include <QJsonObject>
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

    // Keys in field order; the system by its value name, the dates as ISO 8601 text.
    [[nodiscard]] QJsonObject toJson() const;
    // Throws std::invalid_argument when a required key is missing or has the wrong form.
    [[nodiscard]] static Device fromJson(const QJsonObject& json);
};

[[nodiscard]] size_t qHash(const Device& device, size_t seed = 0) noexcept;

// "macos", "windows", "linux", "ios", "android", "web", "unknown".
[[nodiscard]] QString operatingSystemName(core::OperatingSystem system);
[[nodiscard]] std::optional<core::OperatingSystem> operatingSystemFromName(const QString& name);

}  // namespace velmo::domain
