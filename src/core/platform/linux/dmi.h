// Reads this computer's identity from the Linux DMI tables (/sys/class/dmi/id). Plain C++ so the
// reads can be tested against a fixture folder.
#pragma once

#include <optional>
#include <string>

namespace velmo::core::linux_platform {

inline constexpr auto defaultDmiRoot = "/sys/class/dmi/id";
inline constexpr auto defaultMachineIdPath = "/etc/machine-id";

// The trimmed contents of <root>/<name>, or nothing when the file is missing, unreadable (the
// serial and UUID files are readable by root only), empty or a vendor placeholder.
[[nodiscard]] std::optional<std::string> readDmiValue(const std::string& root,
                                                      const std::string& name);

// The serial number: the product's, else the board's, else (on machines without a DMI serial,
// such as many virtual machines) the machine id.
[[nodiscard]] std::optional<std::string> readSerialNumber(
    const std::string& root = defaultDmiRoot,
    const std::string& machineIdPath = defaultMachineIdPath);

}  // namespace velmo::core::linux_platform
