#include "core/async/tasks.h"
#include "domain/auth/use_cases/auth_use_cases.h"

namespace velmo::domain {

QCoro::Task<void> LogOutUseCase::execute(const domain::NoParams&) {
    // The scope that owns this use case is popped below; keep it alive until we are done.
    const auto self = shared_from_this();
    if (_signingOut) {
        co_return;  // a sign-out is already cleaning up and on its way to the sign-in page
    }
    _signingOut = true;
    core::runDetached(_repository->logOut(), "sign-out clean-up");
    co_await core::delay(popDelay, *_clock);
    co_await _scopes->popScope(core::AppScopeType::auth);
    core::runDetached(_navigation->goToNonAuthZone(), "goToNonAuthZone");
}

}  // namespace velmo::domain
