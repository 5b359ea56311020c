// This computer's identity as the core layer knows it.
#pragma once

#include <QString>

// GNU mode (and moc's view of the compiler) predefines `linux` as 1, which would turn the
// enumerator below into a number.
#ifdef linux
#undef linux
#endif

namespace velmo::core {

// Order matters: the wire enumeration has the same values in the same order.
enum class OperatingSystem { macos, windows, linux, ios, android, web, unknown };

// The operating system this build runs on.
[[nodiscard]] OperatingSystem currentOperatingSystem();

struct DeviceInfo {
    QString serialNumber;
    QString udid;   // hardware UUID; empty when unavailable
    QString model;  // product name; empty when unavailable
    QString name;   // network name of the computer; empty when unavailable
    OperatingSystem system = OperatingSystem::unknown;

    bool operator==(const DeviceInfo&) const = default;
};

}  // namespace velmo::core
