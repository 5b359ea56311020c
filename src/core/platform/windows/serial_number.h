// The serial number this computer reports to the backend. Plain C++ and Win32 only: the windows
// test label runs it under Wine.
#pragma once

#include <optional>
#include <string>

namespace velmo::core::windows_platform {

// The firmware's serial number (Win32_BIOS), else - on machines whose firmware leaves a vendor
// placeholder such as "To be filled by O.E.M." or "0", which many computers would then share -
// the identifier Windows gave this installation (MachineGuid). Nothing when neither can be read.
// Blocking; call away from the user-interface thread.
[[nodiscard]] std::optional<std::wstring> readSerialNumber();

// HKLM\SOFTWARE\Microsoft\Cryptography\MachineGuid, from the 64-bit view of the registry.
[[nodiscard]] std::optional<std::wstring> readMachineGuid();

}  // namespace velmo::core::windows_platform
