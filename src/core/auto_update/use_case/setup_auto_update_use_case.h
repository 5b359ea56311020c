// Points the updater at the feed and sets its hourly check.
#pragma once

#include "core/auto_update/app_auto_update_repository.h"
#include "core/use_case/use_case.h"

#include <memory>

namespace velmo::core {

class SetupAutoUpdateUseCase final : public FutureUseCase<void> {
public:
    explicit SetupAutoUpdateUseCase(std::shared_ptr<AppAutoUpdateRepository> repository)
        : _repository(std::move(repository)) {}

    [[nodiscard]] QCoro::Task<void> execute(const NoParams&) override {
        return _repository->setUpAutoUpdate();
    }

private:
    std::shared_ptr<AppAutoUpdateRepository> _repository;
};

}  // namespace velmo::core
