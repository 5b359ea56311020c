// The hardware facts on Windows: the management instrumentation and the BIOS serial number.
#include "core/platform/device_info/device_info.h"
#include "core/platform/device_info/hardware_info.h"
#include "core/platform/device_info/platform_info.h"
#include "core/platform/windows/serial_number.h"
#include "core/platform/windows/wmi.h"

#include <string>

namespace velmo::core {

namespace {

std::optional<QString> toText(const std::optional<std::wstring>& value) {
    if (!value) {
        return std::nullopt;
    }
    const QString text = QString::fromStdWString(*value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

class WmiHardwareInfoSource final : public HardwareInfoSource {
public:
    HardwareInfo query() const override {
        const auto wmi = windows_platform::queryHardware();
        return {toText(wmi.productUuid), toText(wmi.productName), toText(wmi.computerName)};
    }
};

}  // namespace

std::unique_ptr<HardwareInfoSource> makePlatformHardwareInfoSource() {
    return std::make_unique<WmiHardwareInfoSource>();
}

std::optional<QString> native::readSerialNumber() {
    return toText(windows_platform::readSerialNumber());
}

OperatingSystem currentOperatingSystem() {
    return OperatingSystem::windows;
}

}  // namespace velmo::core
