// Reads this computer's identity through the Windows Management Instrumentation. Plain C++ and
// Win32 only, so it can be compile-checked with MinGW on any machine.
#pragma once

#include <optional>
#include <string>

namespace velmo::core::windows_platform {

struct WmiHardware {
    std::optional<std::wstring> productUuid;   // Win32_ComputerSystemProduct.UUID
    std::optional<std::wstring> productName;   // Win32_ComputerSystemProduct.Name
    std::optional<std::wstring> computerName;  // Win32_OperatingSystem.CSName
};

// Blocking; call away from the user-interface thread. Missing values stay empty.
[[nodiscard]] WmiHardware queryHardware();

// Win32_BIOS.SerialNumber, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::wstring> queryBiosSerialNumber();

}  // namespace velmo::core::windows_platform
