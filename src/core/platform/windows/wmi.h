// Reads this computer's identity through the Windows Management Instrumentation. Plain C++ and
// Win32 only: the windows test label runs it under Wine.
#pragma once

#include <optional>
#include <string>

namespace velmo::core::windows_platform {

struct WmiHardware {
    std::optional<std::wstring> productUuid;   // Win32_ComputerSystemProduct.UUID
    std::optional<std::wstring> productName;   // Win32_ComputerSystemProduct.Name
    std::optional<std::wstring> computerName;  // Win32_OperatingSystem.CSName
};

// How long one query may wait for its answer. Start-up waits for the hardware before it shows the
// window, and a damaged WMI repository is known to hang instead of failing.
inline constexpr unsigned long wmiAnswerTimeoutMs = 10'000;

// Blocking; call away from the user-interface thread, from any thread whatever its COM apartment.
// Missing values, and the product's UUID and name when they hold a vendor placeholder, stay empty.
[[nodiscard]] WmiHardware queryHardware();

// Win32_BIOS.SerialNumber as the firmware reports it (placeholders included), or nothing when it
// cannot be read.
[[nodiscard]] std::optional<std::wstring> queryBiosSerialNumber();

}  // namespace velmo::core::windows_platform
