#include "core/platform/device_info/hardware_info.h"

#include "core/platform/device_info/device_info.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#include "core/platform/windows/wmi.h"
#else
#include "core/platform/linux/dmi.h"
#endif

namespace velmo::core {

namespace {

#ifdef Q_OS_WIN
std::optional<QString> toText(const std::optional<std::wstring>& value) {
    if (!value) {
        return std::nullopt;
    }
    return QString::fromStdWString(*value).trimmed();
}

class WmiHardwareInfoSource final : public HardwareInfoSource {
public:
    HardwareInfo query() const override {
        const auto wmi = windows_platform::queryHardware();
        return {toText(wmi.productUuid), toText(wmi.productName), toText(wmi.computerName)};
    }
};
#else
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
#endif

}  // namespace

std::unique_ptr<HardwareInfoSource> makePlatformHardwareInfoSource() {
#ifdef Q_OS_WIN
    return std::make_unique<WmiHardwareInfoSource>();
#else
    return std::make_unique<DmiHardwareInfoSource>();
#endif
}

OperatingSystem currentOperatingSystem() {
#if defined(Q_OS_WIN)
    return OperatingSystem::windows;
#elif defined(Q_OS_MACOS)
    return OperatingSystem::macos;
#elif defined(Q_OS_LINUX)
    return OperatingSystem::linux;
#else
    return OperatingSystem::unknown;
#endif
}

}  // namespace velmo::core
