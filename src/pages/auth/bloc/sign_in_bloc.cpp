#include "pages/auth/bloc/sign_in_bloc.h"

#include "core/di/service_locator.h"
#include "core_ui/popup/error_popup_notification.h"
#include "navigation/app_router.h"

#include <exception>

namespace velmo::pages {

SignInBloc::SignInBloc(std::shared_ptr<navigation::AppRouter> router,
                       std::shared_ptr<domain::SignInUseCase> signInUseCase,
                       std::shared_ptr<core::AppScopes> appScopes)
    : Bloc(SignInState{}),
      _router(std::move(router)),
      _signInUseCase(std::move(signInUseCase)),
      _appScopes(std::move(appScopes)) {
    on<SignIn>([this](const SignIn&) { return onSignIn(); });
    onSync<GoBackToTryAgain>([this](const GoBackToTryAgain&) { emit(state().copyWith(false)); });
}

std::shared_ptr<SignInBloc> SignInBloc::create() {
    auto& locator = core::getIt();
    return std::make_shared<SignInBloc>(locator.get<navigation::AppRouter>(),
                                        locator.get<domain::SignInUseCase>(),
                                        locator.get<core::AppScopes>());
}

QCoro::Task<void> SignInBloc::onSignIn() {
    emit(state().copyWith(true));
    std::shared_ptr<const core_ui::PopupNotification> failure;
    try {
        auto signIn = _signInUseCase->execute(core::noParams);
        co_await std::move(signIn);
        _appScopes->pushAuth();
    } catch (const core::AppException& error) {
        failure = std::make_shared<core_ui::ErrorPopupNotification>(
            core_ui::ErrorPopupNotification::fromException(error));
    } catch (const std::exception& error) {
        failure = std::make_shared<core_ui::ErrorPopupNotification>(
            core_ui::ErrorPopupNotification::fromText(QString::fromUtf8(error.what())));
    }
    // Back to idle in every case, even when the popup cannot be shown.
    const auto reset = [this] { emit(state().copyWith(false)); };
    if (failure) {
        try {
            _router->showPopup(failure);
        } catch (...) {
            reset();
            throw;
        }
    }
    reset();
}

}  // namespace velmo::pages
