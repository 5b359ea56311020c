// The sign-in page: the welcome text with the Google button, or, while the employee finishes in
// the browser, a note with a link to go back and try again.
#pragma once

#include "core_ui/bloc/bloc_screen.h"
#include "pages/auth/bloc/sign_in_bloc.h"

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace velmo::pages {

class SignInContent final : public QWidget {
    Q_OBJECT

public:
    SignInContent(const std::shared_ptr<SignInBloc>& bloc, QWidget* parent = nullptr);

    void render(const SignInState& state);
    [[nodiscard]] bool showsBrowserNote() const;

    void signInAction();
    void goBackToTryAgain();
    // Puts the running attempt's address on the clipboard.
    void copySignInLink();

private:
    std::weak_ptr<SignInBloc> _bloc;
    QStackedLayout* _pages;
    QWidget* _idle;
    QWidget* _browserNote;
};

class SignInScreen final : public core_ui::BlocScreen<SignInBloc, SignInContent> {
    Q_OBJECT

public:
    // Takes its bloc from the locator unless one is given (tests).
    explicit SignInScreen(QWidget* parent = nullptr, std::shared_ptr<SignInBloc> bloc = {});
};

}  // namespace velmo::pages
