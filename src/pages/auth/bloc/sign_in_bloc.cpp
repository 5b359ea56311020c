#include "pages/auth/bloc/sign_in_bloc.h"

#include "core/async/cancellation.h"
#include "core/di/service_locator.h"
#include "core_ui/popup/error_popup_notification.h"
#include "core_ui/popup/info_popup_notification.h"
#include "navigation/app_router.h"

#include <QClipboard>
#include <QGuiApplication>

#include <exception>

namespace velmo::pages {

using namespace Qt::StringLiterals;

SignInBloc::SignInBloc(std::shared_ptr<navigation::AppRouter> router,
                       std::shared_ptr<domain::SignInUseCase> signInUseCase,
                       std::shared_ptr<domain::CancelSignInUseCase> cancelSignInUseCase,
                       std::shared_ptr<core::AppScopes> appScopes,
                       std::shared_ptr<domain::TakeSignInNotSavedNoticeUseCase> notSavedNotice,
                       std::shared_ptr<domain::GetSignInLinkUseCase> signInLink)
    : Bloc(SignInState{}),
      _router(std::move(router)),
      _signInUseCase(std::move(signInUseCase)),
      _cancelSignInUseCase(std::move(cancelSignInUseCase)),
      _appScopes(std::move(appScopes)),
      _notSavedNotice(std::move(notSavedNotice)),
      _signInLink(std::move(signInLink)) {
    on<SignIn>([this](const SignIn&) { return onSignIn(); });
    onSync<GoBackToTryAgain>([this](const GoBackToTryAgain&) {
        callOff();
        emit(state().copyWith(false));
    });
    onSync<CopySignInLink>([this](const CopySignInLink&) {
        const auto link = _signInLink && state().isCompletingInBrowser
                              ? _signInLink->execute(domain::noParams)
                              : std::nullopt;
        if (!link) {
            return;
        }
        QGuiApplication::clipboard()->setText(link->toString(QUrl::FullyEncoded));
        _router->showPopup(std::make_shared<core_ui::InfoPopupNotification>(
            u"signInScreen.linkCopied.title"_s, u"signInScreen.linkCopied.message"_s));
    });
}

void SignInBloc::close() {
    if (!isClosed()) {
        callOff();
    }
    Bloc::close();
}

void SignInBloc::callOff() {
    if (state().isCompletingInBrowser) {
        ++_attempt;
        _cancelSignInUseCase->execute(domain::noParams);
    }
}

std::shared_ptr<SignInBloc> SignInBloc::create() {
    auto& locator = core::getIt();
    return std::make_shared<SignInBloc>(
        locator.get<navigation::AppRouter>(), locator.get<domain::SignInUseCase>(),
        locator.get<domain::CancelSignInUseCase>(), locator.get<core::AppScopes>(),
        locator.get<domain::TakeSignInNotSavedNoticeUseCase>(),
        locator.isRegistered<domain::GetSignInLinkUseCase>()
            ? locator.get<domain::GetSignInLinkUseCase>()
            : nullptr);
}

QCoro::Task<void> SignInBloc::onSignIn() {
    // A new attempt replaces the running one (the repository calls that one off).
    const quint64 attempt = ++_attempt;
    emit(state().copyWith(true));
    std::shared_ptr<const core_ui::PopupNotification> popup;
    try {
        auto signIn = _signInUseCase->execute(domain::noParams);
        co_await std::move(signIn);
        if (attempt != _attempt) {
            co_return;  // superseded or called off: its late result is ignored
        }
        _appScopes->pushAuth();
        if (_notSavedNotice->execute(domain::noParams)) {
            popup = std::make_shared<core_ui::ErrorPopupNotification>(
                core_ui::ErrorPopupNotification::fromText(u"signInScreen.signInNotSaved"_s));
        }
    } catch (const core::OperationCancelledException&) {
        // Called off, or the browser never answered: back to the first state, nothing to say.
    } catch (const std::exception& error) {
        popup = core_ui::ErrorPopupNotification::forFailure(error);
    }
    if (attempt != _attempt) {
        co_return;  // a newer attempt, or "try again", owns the page now
    }
    // Back to idle in every case, even when the popup cannot be shown.
    const auto reset = [this] { emit(state().copyWith(false)); };
    if (popup) {
        try {
            _router->showPopup(popup);
        } catch (...) {
            reset();
            throw;
        }
    }
    reset();
}

}  // namespace velmo::pages
