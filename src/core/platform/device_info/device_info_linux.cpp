// The hardware facts on Linux: the DMI tables and the host name.
#include "core/platform/device_info/device_info.h"
#include "core/platform/device_info/hardware_info.h"
#include "core/platform/device_info/platform_info.h"
#include "core/platform/linux/dmi.h"

#include <QSysInfo>

namespace velmo::core {

namespace {

std::optional<QString> toText(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    return QString::fromStdString(*value);
}

class DmiHardwareInfoSource final : public HardwareInfoSource {
public:
    HardwareInfo query() const override {
        const std::string root = linux_platform::defaultDmiRoot;
        const QString host = QSysInfo::machineHostName();
        return {toText(linux_platform::readDmiValue(root, "product_uuid")),
                toText(linux_platform::readDmiValue(root, "product_name")),
                host.isEmpty() ? std::nullopt : std::optional<QString>(host)};
    }
};

}  // namespace

std::unique_ptr<HardwareInfoSource> makePlatformHardwareInfoSource() {
    return std::make_unique<DmiHardwareInfoSource>();
}

std::optional<QString> native::readSerialNumber() {
    const auto serial = linux_platform::readSerialNumber();
    if (!serial || serial->empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(*serial);
}

OperatingSystem currentOperatingSystem() {
    return OperatingSystem::linux;
}

}  // namespace velmo::core
