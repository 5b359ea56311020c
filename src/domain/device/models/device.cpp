#include "domain/device/models/device.h"

#include <QHash>
#include <QJsonValue>

#include <array>
#include <stdexcept>

namespace velmo::domain {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<std::pair<core::OperatingSystem, const char*>, 7> systemNames{{
    {core::OperatingSystem::macos, "macos"},
    {core::OperatingSystem::windows, "windows"},
    {core::OperatingSystem::linux, "linux"},
    {core::OperatingSystem::ios, "ios"},
    {core::OperatingSystem::android, "android"},
    {core::OperatingSystem::web, "web"},
    {core::OperatingSystem::unknown, "unknown"},
}};

QString requireText(const QJsonObject& json, const QString& key) {
    const auto value = json.value(key);
    if (!value.isString()) {
        throw std::invalid_argument("Device: \"" + key.toStdString() + "\" must be a text");
    }
    return value.toString();
}

QDateTime requireDate(const QJsonObject& json, const QString& key) {
    auto date = QDateTime::fromString(requireText(json, key), Qt::ISODateWithMs);
    if (!date.isValid()) {
        throw std::invalid_argument("Device: \"" + key.toStdString() + "\" must be ISO 8601");
    }
    return date;
}

}  // namespace

QString operatingSystemName(core::OperatingSystem system) {
    for (const auto& [value, name] : systemNames) {
        if (value == system) {
            return QString::fromLatin1(name);
        }
    }
    return u"unknown"_s;
}

std::optional<core::OperatingSystem> operatingSystemFromName(const QString& name) {
    for (const auto& [value, text] : systemNames) {
        if (name == QLatin1StringView(text)) {
            return value;
        }
    }
    return std::nullopt;
}

QJsonObject Device::toJson() const {
    QJsonObject json;
    json.insert(u"id"_s, id);
    json.insert(u"name"_s, name);
    json.insert(u"serialNumber"_s, serialNumber);
    json.insert(u"udid"_s, udid ? QJsonValue(*udid) : QJsonValue(QJsonValue::Null));
    json.insert(u"model"_s, model);
    json.insert(u"system"_s, operatingSystemName(system));
    json.insert(u"addedDate"_s, addedDate.toString(Qt::ISODateWithMs));
    json.insert(u"lastUpdated"_s, lastUpdated.toString(Qt::ISODateWithMs));
    json.insert(u"isDefault"_s, isDefault);
    return json;
}

Device Device::fromJson(const QJsonObject& json) {
    const auto idValue = json.value(u"id"_s);
    if (!idValue.isDouble()) {
        throw std::invalid_argument("Device: \"id\" must be an integer");
    }
    const auto system = operatingSystemFromName(requireText(json, u"system"_s));
    if (!system) {
        throw std::invalid_argument("Device: unknown \"system\"");
    }
    const auto udidValue = json.value(u"udid"_s);
    if (!json.value(u"isDefault"_s).isBool()) {
        throw std::invalid_argument("Device: \"isDefault\" must be a truth value");
    }
    return Device{idValue.toInteger(),
                  requireText(json, u"name"_s),
                  requireText(json, u"serialNumber"_s),
                  udidValue.isString() ? std::optional(udidValue.toString()) : std::nullopt,
                  requireText(json, u"model"_s),
                  *system,
                  requireDate(json, u"addedDate"_s),
                  requireDate(json, u"lastUpdated"_s),
                  json.value(u"isDefault"_s).toBool()};
}

size_t qHash(const Device& device, size_t seed) noexcept {
    return qHashMulti(seed, device.id, device.name, device.serialNumber,
                      device.udid.value_or(QString()), device.udid.has_value(), device.model,
                      static_cast<int>(device.system), device.addedDate, device.lastUpdated,
                      device.isDefault);
}

}  // namespace velmo::domain
