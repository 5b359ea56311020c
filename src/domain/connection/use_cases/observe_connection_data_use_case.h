// Follows the combined connection picture.
#pragma once

#include "core/use_case/use_case.h"
#include "domain/connection/repository/connection_repository.h"

#include <memory>

namespace velmo::domain {

class ObserveConnectionDataUseCase final : public core::StreamUseCase<DeviceConnectionData> {
public:
    explicit ObserveConnectionDataUseCase(std::shared_ptr<ConnectionRepository> repository)
        : _repository(std::move(repository)) {}
    core::Stream<DeviceConnectionData> execute(const core::NoParams&) override {
        return _repository->observeConnectionData();
    }

private:
    std::shared_ptr<ConnectionRepository> _repository;
};

}  // namespace velmo::domain
