// While signed in, an unauthorised answer also signs the user out, and says so on the desktop.
#pragma once

#include "data/exception/layer_error_handler.h"
#include "domain/use_case.h"

#include <functional>
#include <memory>

namespace velmo::data {

class PostLoginLayerErrorHandler final : public LayerErrorHandler {
public:
    // The sign-out use case (LogOutUseCase).
    using LogOut = domain::FutureUseCase<void>;

    // `onSessionEnded` tells the employee, when given.
    explicit PostLoginLayerErrorHandler(std::shared_ptr<LogOut> logOutUseCase,
                                        std::function<void()> onSessionEnded = {});

    // Starts the sign-out for exactly an UnauthorizedException, without waiting for it; throws
    // the exception unchanged in every case.
    [[noreturn]] void proceedError(const core::AppException& exception) override;

private:
    std::shared_ptr<LogOut> _logOutUseCase;
    std::function<void()> _onSessionEnded;
};

}  // namespace velmo::data
