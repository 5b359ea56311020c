// The program's native host: answers what only the platform side knows, such as the serial
// number. On Windows it reads the BIOS through the management instrumentation, then the
// installation's MachineGuid where the firmware leaves a placeholder; on Linux the DMI tables
// (readable by root only), then the machine id for machines without a DMI serial.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>

#include <memory>
#include <optional>

namespace velmo::core {

// Name of the native channel and of its one method.
inline constexpr auto deviceInfoChannel = "getDeviceInfo";

class BasePlatformInfo {
public:
    virtual ~BasePlatformInfo() = default;
    // A map with text keys; "serialNumber" holds the serial number when it can be read.
    [[nodiscard]] virtual QCoro::Task<QVariantMap> getDeviceInfo() = 0;
};

// The native host of this build, reached through its "getDeviceInfo" method.
class MethodChannelPlatformInfo final : public BasePlatformInfo {
public:
    [[nodiscard]] QCoro::Task<QVariantMap> getDeviceInfo() override;
};

struct WindowsPlatformInfo {
    std::optional<QString> serialNumber;

    [[nodiscard]] static WindowsPlatformInfo fromJson(const QVariantMap& map);
};

class PlatformInfoService {
public:
    [[nodiscard]] QCoro::Task<WindowsPlatformInfo> windowsPlatformInfo();

    // Replaces the native host (tests); null restores the real one.
    static void setPlatformInfoFactory(std::function<std::unique_ptr<BasePlatformInfo>()> factory);
};

// What the native side runs for "getDeviceInfo": blocking platform reads, no Qt event loop.
// Defined by device_info_windows.cpp or device_info_linux.cpp.
namespace native {
[[nodiscard]] std::optional<QString> readSerialNumber();
}

}  // namespace velmo::core
