#include "data/device/device_mapper.h"

namespace velmo::data {

core::OperatingSystem DeviceMapper::fromEntity(protocol::devices::OperatingSystem wire) {
    using Wire = protocol::devices::OperatingSystem;
    switch (wire) {
        case Wire::macos:
            return core::OperatingSystem::macos;
        case Wire::windows:
            return core::OperatingSystem::windows;
        case Wire::linux_:
            return core::OperatingSystem::linux;
        case Wire::ios:
            return core::OperatingSystem::ios;
        case Wire::android:
            return core::OperatingSystem::android;
        case Wire::web:
            return core::OperatingSystem::web;
        case Wire::unknown:
            return core::OperatingSystem::unknown;
    }
    return core::OperatingSystem::unknown;
}

domain::Device DeviceMapper::fromEntity(const protocol::devices::UserDevice& wire) {
    return domain::Device{wire.id(),
                          wire.name(),
                          wire.serialNumber(),
                          wire.udid(),
                          wire.model(),
                          fromEntity(wire.system()),
                          wire.addedAt().toQDateTime(),
                          wire.lastUpdated().toQDateTime(),
                          wire.isDefault()};
}

}  // namespace velmo::data
