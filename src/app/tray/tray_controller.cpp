#include "app/tray/tray_controller.h"

#include "core/localization/app_localization.h"

namespace velmo::app {

bool TrayController::isTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayController::TrayController(std::shared_ptr<NotificationGate> gate, TrayTheme theme,
                               QObject* parent)
    : QObject(parent),
      _gate(std::move(gate)),
      _theme(theme),
      _menu(std::make_unique<QMenu>()),
      _icon(std::make_unique<QSystemTrayIcon>()) {
    _open = _menu->addAction(core::AppLocalization::translate("tray.open"), this,
                             &TrayController::openRequested);
    _menu->setDefaultAction(_open);
    _menu->addSeparator();
    _signOut = _menu->addAction(core::AppLocalization::translate("menuItems.logout"), this,
                                &TrayController::signOutRequested);
    _quit = _menu->addAction(core::AppLocalization::translate("menuItems.quit"), this,
                             &TrayController::quitRequested);
    _icon->setContextMenu(_menu.get());
    connect(_icon.get(), &QSystemTrayIcon::activated, this, &TrayController::onActivated);
    // A click on a notification brings up what it is about.
    connect(_icon.get(), &QSystemTrayIcon::messageClicked, this, &TrayController::openRequested);
    _present = [this](const QString& title, const QString& body) {
        if (!_icon->isVisible() || !QSystemTrayIcon::supportsMessages()) {
            return false;
        }
        _icon->showMessage(title, body, _icon->icon());
        return true;
    };
    _state = TrayState::connecting;  // so that the first setState draws
    setState(TrayState::signedOut);
}

TrayController::~TrayController() {
    _icon->hide();
}

void TrayController::setVisible(bool visible) {
    _icon->setVisible(visible);
}

void TrayController::setState(TrayState state) {
    if (state == _state) {
        return;
    }
    _state = state;
    _icon->setIcon(trayIcon(state, _theme));
    _icon->setToolTip(trayToolTip(state));
    _signOut->setVisible(state != TrayState::signedOut);
}

void TrayController::setWindowActiveCheck(std::function<bool()> isWindowActive) {
    _isWindowActive = std::move(isWindowActive);
}

bool TrayController::notify(data::NotificationKind kind, const QString& title,
                            const QString& body) {
    const bool windowActive = _isWindowActive && _isWindowActive();
    if (!_gate->allows(kind, windowActive) || !_present(title, body)) {
        return false;
    }
    _gate->remember(kind);
    return true;
}

void TrayController::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // The context menu has its own way in; any other click opens the window.
    if (reason != QSystemTrayIcon::Context) {
        Q_EMIT openRequested();
    }
}

}  // namespace velmo::app
