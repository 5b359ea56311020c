// Follows the combined connection picture, and retries the connection on request.
#pragma once

#include "domain/connection/repository/connection_repository.h"
#include "domain/use_case.h"

#include <memory>

namespace velmo::domain {

class ObserveConnectionDataUseCase final : public domain::StreamUseCase<DeviceConnectionData> {
public:
    explicit ObserveConnectionDataUseCase(std::shared_ptr<ConnectionRepository> repository)
        : _repository(std::move(repository)) {}
    core::Stream<DeviceConnectionData> execute(const domain::NoParams&) override {
        return _repository->observeConnectionData();
    }

private:
    std::shared_ptr<ConnectionRepository> _repository;
};

// Tries the streaming connection at once instead of waiting out the countdown.
class RetryConnectionUseCase final : public domain::UseCase<void> {
public:
    explicit RetryConnectionUseCase(std::shared_ptr<ConnectionRepository> repository)
        : _repository(std::move(repository)) {}
    void execute(const domain::NoParams&) override { _repository->retryNow(); }

private:
    std::shared_ptr<ConnectionRepository> _repository;
};

}  // namespace velmo::domain
