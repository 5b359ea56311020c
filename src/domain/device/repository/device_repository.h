// The signed-in employee's devices as the backend records them.
#pragma once

#include "domain/device/models/device.h"

#include <QCoroTask>
#include <QList>

namespace velmo::domain {

class DeviceRepository {
public:
    virtual ~DeviceRepository() = default;
    // Asks the backend on every call, in the backend's order.
    [[nodiscard]] virtual QCoro::Task<QList<Device>> fetchDevices() = 0;
};

}  // namespace velmo::domain
