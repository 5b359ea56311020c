// Loads the employee's devices for the My devices page.
#pragma once

#include "core/use_case/use_case.h"
#include "domain/device/repository/device_repository.h"

#include <memory>

namespace velmo::domain {

class FetchDevicesUseCase final : public core::FutureUseCase<QList<Device>> {
public:
    explicit FetchDevicesUseCase(std::shared_ptr<DeviceRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<QList<Device>> execute(const core::NoParams&) override {
        return _repository->fetchDevices();
    }

private:
    std::shared_ptr<DeviceRepository> _repository;
};

}  // namespace velmo::domain
