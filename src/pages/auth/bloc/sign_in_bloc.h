// The sign-in page's state: whether the employee is finishing the Google sign-in in the browser.
// One attempt runs at a time; "try again", a new attempt and leaving the page call it off.
#pragma once

#include "core/bloc/bloc.h"
#include "core/di/scope/app_scopes.h"
#include "domain/auth/use_cases/auth_use_cases.h"

#include <memory>
#include <variant>

namespace velmo::navigation {
class AppRouter;
}

namespace velmo::pages {

struct SignIn {};
struct GoBackToTryAgain {};
struct CopySignInLink {};
using SignInEvent = std::variant<SignIn, GoBackToTryAgain, CopySignInLink>;

struct SignInState {
    bool isCompletingInBrowser = false;

    [[nodiscard]] SignInState copyWith(bool completingInBrowser) const {
        return SignInState{completingInBrowser};
    }
    bool operator==(const SignInState&) const = default;
};

class SignInBloc final : public core::Bloc<SignInEvent, SignInState> {
public:
    SignInBloc(std::shared_ptr<navigation::AppRouter> router,
               std::shared_ptr<domain::SignInUseCase> signInUseCase,
               std::shared_ptr<domain::CancelSignInUseCase> cancelSignInUseCase,
               std::shared_ptr<core::AppScopes> appScopes,
               std::shared_ptr<domain::TakeSignInNotSavedNoticeUseCase> notSavedNotice,
               std::shared_ptr<domain::GetSignInLinkUseCase> signInLink = {});

    // Leaving the page (or closing the program) calls off a running sign-in.
    void close() override;

    // From the locator.
    [[nodiscard]] static std::shared_ptr<SignInBloc> create();

    // SignInEventHelper
    void signInAction() { add(SignIn{}); }
    void goBackToTryAgain() { add(GoBackToTryAgain{}); }
    // Puts the running attempt's address on the clipboard, for a browser that did not come up.
    void copySignInLink() { add(CopySignInLink{}); }

private:
    QCoro::Task<void> onSignIn();
    void callOff();

    std::shared_ptr<navigation::AppRouter> _router;
    std::shared_ptr<domain::SignInUseCase> _signInUseCase;
    std::shared_ptr<domain::CancelSignInUseCase> _cancelSignInUseCase;
    std::shared_ptr<core::AppScopes> _appScopes;
    std::shared_ptr<domain::TakeSignInNotSavedNoticeUseCase> _notSavedNotice;
    std::shared_ptr<domain::GetSignInLinkUseCase> _signInLink;
    // Numbers the attempts: only the latest one may change the page or push the signed-in scope.
    quint64 _attempt = 0;
};

}  // namespace velmo::pages
