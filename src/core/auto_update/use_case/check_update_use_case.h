// Asks the updater to check for a newer release now.
#pragma once

#include "core/auto_update/app_auto_update_repository.h"
#include "core/use_case/use_case.h"

#include <memory>

namespace velmo::core {

class CheckUpdateUseCase final : public FutureUseCase<void> {
public:
    explicit CheckUpdateUseCase(std::shared_ptr<AppAutoUpdateRepository> repository)
        : _repository(std::move(repository)) {}

    [[nodiscard]] QCoro::Task<void> execute(const NoParams&) override {
        return _repository->checkUpdate();
    }

private:
    std::shared_ptr<AppAutoUpdateRepository> _repository;
};

}  // namespace velmo::core
