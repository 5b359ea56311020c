/*
 * Sets up the top-level window in two stages and lets an outside handler decide what closing it
 * means. The constructor needs only the build's flavor, while buildRootView() takes the router
 * from the service locator and fills the window. Until then popupLayer() and footer() return null.
 */
#include "app/app_window.h"

#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "core_ui/footer/app_footer_widget.h"
#include "core_ui/popup/popup_notifications_widget.h"
#include "navigation/app_router.h"
#include "pages/auth/sign_in_screen.h"
#include "pages/home/home_screen.h"
#include "pages/splash/splash_screen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>

namespace velmo::app {

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appWindow"));
    setWindowTitle(titleFor(core::AppConfig::fromFlavor()));
    setAutoFillBackground(true);
}

QString AppWindow::titleFor(const core::AppConfig& config) {
    // A development build must not pass for the real thing.
    return config.isDevelopment()
               ? QCoreApplication::applicationName() + QStringLiteral(" — development build")
               : QCoreApplication::applicationName();
}

void AppWindow::buildRootView() {
    auto router = core::getIt().get<navigation::AppRouter>();
    // The factories only describe how to make a page; none is constructed until its factory is
    // called.
    router->setPageFactory(navigation::Route::splash, [] { return new pages::SplashScreen(); });
    router->setPageFactory(navigation::Route::signIn, [] { return new pages::SignInScreen(); });
    router->setPageFactory(navigation::Route::home, [] { return new pages::HomeScreen(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _popups = new core_ui::PopupNotificationsWidget(router->buildNavigator(), this);
    _footer = new core_ui::AppFooterWidget(this);
    // Stretch 1 against 0 gives spare height to the pages, leaving the footer at its own height.
    layout->addWidget(_popups, 1);
    layout->addWidget(_footer, 0);
}

void AppWindow::closeEvent(QCloseEvent* event) {
    // The handler may be unset or cleared, and calling an empty std::function throws. When it
    // returns true the event must be ignored, because a close event starts out accepted and Qt
    // would go on to close the window.
    if (_closeHandler && _closeHandler()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace velmo::app
