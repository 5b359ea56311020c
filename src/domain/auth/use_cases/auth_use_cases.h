// Signing in, the start-up check, and signing out.
#pragma once

#include "core/di/scope/app_scopes.h"
#include "core/utilities/clock.h"
#include "domain/auth/auth_navigation.h"
#include "domain/auth/repository/auth_repository.h"
#include "domain/use_case.h"

#include <chrono>
#include <memory>

namespace velmo::domain {

class SignInUseCase final : public domain::FutureUseCase<void> {
public:
    explicit SignInUseCase(std::shared_ptr<AuthRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<void> execute(const domain::NoParams&) override { return _repository->signIn(); }

private:
    std::shared_ptr<AuthRepository> _repository;
};

class IsAuthorizedUseCase final : public domain::FutureUseCase<bool> {
public:
    explicit IsAuthorizedUseCase(std::shared_ptr<AuthRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<bool> execute(const domain::NoParams&) override {
        return _repository->isAuthorized();
    }

private:
    std::shared_ptr<AuthRepository> _repository;
};

// Calls off the running sign-in (try again, leaving the page, closing the program).
class CancelSignInUseCase final : public domain::UseCase<void> {
public:
    explicit CancelSignInUseCase(std::shared_ptr<AuthRepository> repository)
        : _repository(std::move(repository)) {}
    void execute(const domain::NoParams&) override { _repository->cancelSignIn(); }

private:
    std::shared_ptr<AuthRepository> _repository;
};

// The running sign-in's address, to paste into a browser that did not come up by itself.
class GetSignInLinkUseCase final : public domain::UseCase<std::optional<QUrl>> {
public:
    explicit GetSignInLinkUseCase(std::shared_ptr<AuthRepository> repository)
        : _repository(std::move(repository)) {}
    std::optional<QUrl> execute(const domain::NoParams&) override {
        return _repository->signInLink();
    }

private:
    std::shared_ptr<AuthRepository> _repository;
};

// Whether to tell the employee, once, that this computer cannot keep the sign-in.
class TakeSignInNotSavedNoticeUseCase final : public domain::UseCase<bool> {
public:
    explicit TakeSignInNotSavedNoticeUseCase(std::shared_ptr<AuthRepository> repository)
        : _repository(std::move(repository)) {}
    bool execute(const domain::NoParams&) override {
        return _repository->takeSignInNotSavedNotice();
    }

private:
    std::shared_ptr<AuthRepository> _repository;
};

// Signs out: the clean-up runs in the background; after 100 ms the signed-in scope is popped and
// the sign-in page shown. Overlapping sign-outs (a refused call during a sign-out, several calls
// refused at once) pop the scope exactly once.
class LogOutUseCase final : public domain::FutureUseCase<void>,
                            public std::enable_shared_from_this<LogOutUseCase> {
public:
    static constexpr std::chrono::milliseconds popDelay{100};

    LogOutUseCase(std::shared_ptr<AuthRepository> repository,
                  std::shared_ptr<domain::AuthNavigation> navigation,
                  std::shared_ptr<core::AppScopes> scopes,
                  std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>())
        : _repository(std::move(repository)),
          _navigation(std::move(navigation)),
          _scopes(std::move(scopes)),
          _clock(std::move(clock)) {}

    QCoro::Task<void> execute(const domain::NoParams&) override;

    [[nodiscard]] bool isSigningOut() const { return _signingOut; }

private:
    std::shared_ptr<AuthRepository> _repository;
    std::shared_ptr<domain::AuthNavigation> _navigation;
    std::shared_ptr<core::AppScopes> _scopes;
    std::shared_ptr<const core::Clock> _clock;
    bool _signingOut = false;
};

}  // namespace velmo::domain
