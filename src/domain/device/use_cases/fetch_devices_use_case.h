// Loads the employee's devices for the My devices page.
#pragma once

#include "domain/device/repository/device_repository.h"
#include "domain/use_case.h"

#include <memory>

namespace velmo::domain {

class FetchDevicesUseCase final : public domain::FutureUseCase<QList<Device>> {
public:
    explicit FetchDevicesUseCase(std::shared_ptr<DeviceRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<QList<Device>> execute(const domain::NoParams&) override {
        return _repository->fetchDevices();
    }

private:
    std::shared_ptr<DeviceRepository> _repository;
};

}  // namespace velmo::domain
