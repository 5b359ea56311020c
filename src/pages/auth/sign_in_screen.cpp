#include "pages/auth/sign_in_screen.h"

#include "ui_kit/components/app_label.h"

#include "core/localization/app_localization.h"
#include "core_ui/welcome/welcome_text_widget.h"
#include "pages/auth/widgets/google_auth_button.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/components/text_with_highlight.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmo::pages {

using namespace Qt::StringLiterals;

namespace {

constexpr int noteWidth = 480;

QWidget* centred(QWidget* content, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    // The page's own margin, wider than the other pages' around its centred column.
    column->setContentsMargins(40, 40, 40, 40);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

}  // namespace

SignInContent::SignInContent(const std::shared_ptr<SignInBloc>& bloc, QWidget* parent)
    : QWidget(parent), _bloc(bloc) {
    setObjectName(u"signInContent"_s);
    const auto& colors = theme::colors();

    auto* idle = new QWidget();
    auto* idleColumn = new QVBoxLayout(idle);
    idleColumn->setContentsMargins(0, 0, 0, 0);
    idleColumn->setSpacing(theme::spacing::huge);
    idleColumn->addWidget(new core_ui::WelcomeTextWidget(idle));
    idleColumn->addWidget(new GoogleAuthButton(
        core::AppLocalization::translate("signInScreen.googleAuth"), [this] { signInAction(); },
        idle));
    _idle = centred(idle, this);
    _idle->setObjectName(u"signInIdle"_s);

    auto* note = new QWidget();
    // A fixed width, so the wrapped description gets the height of all its lines.
    note->setFixedWidth(noteWidth);
    auto* noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(theme::spacing::l);
    auto* title = ui_kit::plainTextLabel(
        core::AppLocalization::translate("signInScreen.completeBrowser.title"), note);
    title->setObjectName(u"browserNoteTitle"_s);
    title->setFont(theme::styles::statusTitle.font());
    title->setAlignment(Qt::AlignCenter);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, colors.primaryInterface());
    title->setPalette(palette);
    noteColumn->addWidget(title);
    auto* description = new ui_kit::TextWithHighlight(
        core::AppLocalization::translate("signInScreen.completeBrowser.description"),
        theme::styles::title, colors.secondaryInterface(), colors.link(), std::nullopt,
        [this](const std::optional<QString>& target) {
            if (target == u"#copy-link"_s) {
                copySignInLink();
            } else {
                goBackToTryAgain();
            }
        },
        note, Qt::AlignCenter);
    description->setObjectName(u"browserNoteDescription"_s);
    description->setWordWrap(true);
    description->setMinimumHeight(description->heightForWidth(noteWidth));
    noteColumn->addWidget(description);
    _browserNote = centred(note, this);
    _browserNote->setObjectName(u"signInBrowserNote"_s);

    _pages = new QStackedLayout(this);
    _pages->addWidget(_idle);
    _pages->addWidget(_browserNote);
    if (bloc) {
        render(bloc->state());
    }
}

void SignInContent::render(const SignInState& state) {
    _pages->setCurrentWidget(state.isCompletingInBrowser ? _browserNote : _idle);
}

bool SignInContent::showsBrowserNote() const {
    return _pages->currentWidget() == _browserNote;
}

void SignInContent::signInAction() {
    if (auto bloc = _bloc.lock()) {
        bloc->signInAction();
    }
}

void SignInContent::copySignInLink() {
    if (auto bloc = _bloc.lock()) {
        bloc->copySignInLink();
    }
}

void SignInContent::goBackToTryAgain() {
    if (auto bloc = _bloc.lock()) {
        bloc->goBackToTryAgain();
    }
}

SignInScreen::SignInScreen(QWidget* parent, std::shared_ptr<SignInBloc> bloc)
    : BlocScreen(bloc ? std::move(bloc) : SignInBloc::create(), parent) {}

}  // namespace velmo::pages
