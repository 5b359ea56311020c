// Reading the signed-in employee.
#pragma once

#include "domain/use_case.h"
#include "domain/user/repository/user_repository.h"

#include <memory>

namespace velmo::domain {

class GetCurrentUserUseCase final : public domain::UseCase<User> {
public:
    explicit GetCurrentUserUseCase(std::shared_ptr<UserRepository> repository)
        : _repository(std::move(repository)) {}
    User execute(const domain::NoParams&) override { return _repository->user(); }

private:
    std::shared_ptr<UserRepository> _repository;
};

class ObserveUserUseCase final : public domain::StreamUseCase<User> {
public:
    explicit ObserveUserUseCase(std::shared_ptr<UserRepository> repository)
        : _repository(std::move(repository)) {}
    core::Stream<User> execute(const domain::NoParams&) override {
        return _repository->userStream();
    }

private:
    std::shared_ptr<UserRepository> _repository;
};

}  // namespace velmo::domain
