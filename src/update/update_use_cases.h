// The start sequence's three update steps, each over the update repository: whether updates
// apply on this platform, setting up the feed and its hourly check, and a check now.
#pragma once

#include "domain/use_case.h"
#include "update/app_auto_update_repository.h"

#include <memory>

namespace velmo::update {

class IsAutoUpdateSupportedUseCase final : public domain::UseCase<bool> {
public:
    explicit IsAutoUpdateSupportedUseCase(std::shared_ptr<AppAutoUpdateRepository> repository)
        : _repository(std::move(repository)) {}

    [[nodiscard]] bool execute(const domain::NoParams&) override {
        return _repository->isAutoUpdateSupported();
    }

private:
    std::shared_ptr<AppAutoUpdateRepository> _repository;
};

class SetupAutoUpdateUseCase final : public domain::FutureUseCase<void> {
public:
    explicit SetupAutoUpdateUseCase(std::shared_ptr<AppAutoUpdateRepository> repository)
        : _repository(std::move(repository)) {}

    [[nodiscard]] QCoro::Task<void> execute(const domain::NoParams&) override {
        return _repository->setUpAutoUpdate();
    }

private:
    std::shared_ptr<AppAutoUpdateRepository> _repository;
};

class CheckUpdateUseCase final : public domain::FutureUseCase<void> {
public:
    explicit CheckUpdateUseCase(std::shared_ptr<AppAutoUpdateRepository> repository)
        : _repository(std::move(repository)) {}

    [[nodiscard]] QCoro::Task<void> execute(const domain::NoParams&) override {
        return _repository->checkUpdate();
    }

private:
    std::shared_ptr<AppAutoUpdateRepository> _repository;
};

}  // namespace velmo::update
