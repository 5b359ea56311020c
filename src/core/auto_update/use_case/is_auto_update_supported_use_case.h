// Whether updates apply on this platform.
#pragma once

#include "core/auto_update/app_auto_update_repository.h"
#include "core/use_case/use_case.h"

#include <memory>

namespace velmo::core {

class IsAutoUpdateSupportedUseCase final : public UseCase<bool> {
public:
    explicit IsAutoUpdateSupportedUseCase(std::shared_ptr<AppAutoUpdateRepository> repository)
        : _repository(std::move(repository)) {}

    [[nodiscard]] bool execute(const NoParams&) override {
        return _repository->isAutoUpdateSupported();
    }

private:
    std::shared_ptr<AppAutoUpdateRepository> _repository;
};

}  // namespace velmo::core
