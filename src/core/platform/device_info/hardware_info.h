// The hardware information facility: the product UUID and name and the computer's name, gathered
// once per run. Windows asks the management instrumentation; Linux reads the DMI tables.
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace velmo::core {

struct HardwareInfo {
    std::optional<QString> productUuid;
    std::optional<QString> productName;
    std::optional<QString> computerName;

    bool operator==(const HardwareInfo&) const = default;
};

class HardwareInfoSource {
public:
    virtual ~HardwareInfoSource() = default;
    // Blocking; called once, away from the user-interface thread.
    [[nodiscard]] virtual HardwareInfo query() const = 0;
};

// The source for the platform this build runs on: device_info_windows.cpp or
// device_info_linux.cpp.
[[nodiscard]] std::unique_ptr<HardwareInfoSource> makePlatformHardwareInfoSource();

}  // namespace velmo::core
