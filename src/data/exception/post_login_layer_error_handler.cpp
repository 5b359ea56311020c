#include "data/exception/post_login_layer_error_handler.h"

#include "core/async/tasks.h"

#include <typeinfo>

namespace velmo::data {

namespace {

// Holds the use case until its sign-out has finished: the sign-out pops the scope that owns it.
QCoro::Task<void> runLogOut(std::shared_ptr<PostLoginLayerErrorHandler::LogOut> useCase) {
    co_await useCase->execute(domain::noParams);
}

}  // namespace

PostLoginLayerErrorHandler::PostLoginLayerErrorHandler(std::shared_ptr<LogOut> logOutUseCase,
                                                       std::function<void()> onSessionEnded)
    : _logOutUseCase(std::move(logOutUseCase)), _onSessionEnded(std::move(onSessionEnded)) {}

void PostLoginLayerErrorHandler::proceedError(const core::AppException& exception) {
    if (typeid(exception) == typeid(core::UnauthorizedException)) {
        core::runDetached(runLogOut(_logOutUseCase), "sign-out after an unauthorised answer");
        if (_onSessionEnded) {
            _onSessionEnded();
        }
    }
    exception.raise();
    Q_UNREACHABLE();  // raise() always throws; a virtual call hides that
}

}  // namespace velmo::data
