// The backend's records of the employee's devices.
#pragma once

#include "domain/device/models/device.h"

#include <QCoroTask>
#include <QList>

namespace velmo::data {

class DeviceProvider {
public:
    virtual ~DeviceProvider() = default;
    [[nodiscard]] virtual QCoro::Task<QList<domain::Device>> fetchDevices() = 0;
};

}  // namespace velmo::data
