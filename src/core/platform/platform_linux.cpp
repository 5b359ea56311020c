// The Linux implementations of the platform facilities: the DMI tables and the host name, and the
// XDG autostart entry. src/core/CMakeLists.txt builds this file or platform_windows.cpp.
#include "core/platform/auto_launch/auto_launch_registration.h"
#include "core/platform/auto_launch/linux/xdg_autostart_registration.h"
#include "core/platform/desktop_settings.h"
#include "core/platform/device_info/device_info.h"
#include "core/platform/device_info/hardware_info.h"
#include "core/platform/device_info/platform_info.h"
#include "core/platform/linux/dmi.h"
#include "core/platform/platform_files.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

std::shared_ptr<AutoLaunchRegistration> createPlatformAutoLaunchRegistration() {
    return std::make_shared<XdgAutostartRegistration>();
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

bool taskbarIsLight() {
    return qEnvironmentVariable("VELMO_TRAY_THEME") == QStringLiteral("light");
}

std::function<QByteArray(const char* name)> proxyVariables() {
    return [](const char* name) { return qgetenv(name); };
}

QString logFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    }
    return QDir(base).filePath(QStringLiteral("velmo/logs"));
}

bool standardErrorIsRead() {
    const int fd = fileno(stderr);
    if (isatty(fd) != 0) {
        return true;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    // A file or a pipe, not the null device.
    return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

QByteArray nativeFileName(const QString& path) {
    return QFile::encodeName(path);
}

QString windowsSystemFolder() {
    return QStringLiteral("C:\\Windows\\System32");
}

}  // namespace velmo::core
