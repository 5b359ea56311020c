// Registers the error handler (pre-authorisation scope) and its sign-out reaction (authorised
// scope).
#pragma once

#include "core/di/service_locator.h"
#include "core/managers/internet_connection_manager.h"
#include "data/exception/error_handler.h"
#include "data/exception/post_login_layer_error_handler.h"

namespace velmo::data {

class ExceptionDI final {
public:
    // Needs InternetConnectionManager registered before.
    static void setupPreAuth();

    // Tells the employee on the desktop that the backend ended the session (when the desktop
    // notifications are set up).
    static void notifySessionEnded();

    // `LogOutUseCase` is the registered type of the sign-out use case. Creating the handler adds it
    // to the error handler; popping the scope removes every such handler again.
    template <class LogOutUseCase>
    static void setupPostAuth() {
        auto& locator = core::getIt();
        locator.registerSingletonWithDependencies<PostLoginLayerErrorHandler, LogOutUseCase>(
            [] {
                auto handler = std::make_shared<PostLoginLayerErrorHandler>(
                    core::getIt().get<LogOutUseCase>(), notifySessionEnded);
                core::getIt().get<ErrorHandler>()->addLayerHandler(handler);
                return handler;
            },
            [](PostLoginLayerErrorHandler&) {
                core::getIt().get<ErrorHandler>()->removeLayerHandler<PostLoginLayerErrorHandler>();
            });
    }
};

}  // namespace velmo::data
