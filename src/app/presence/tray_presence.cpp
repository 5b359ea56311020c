#include "app/presence/tray_presence.h"

#include "app/app_window.h"
#include "core/localization/app_localization.h"
#include "navigation/app_router.h"

namespace velmo::app {

namespace {

QString text(const char* key) {
    return core::AppLocalization::translate(key);
}

}  // namespace

TrayPresence::TrayPresence(AppWindow& window, std::unique_ptr<TrayController> tray,
                           std::shared_ptr<const core::Clock> clock)
    : _window(&window), _tray(std::move(tray)), _tracker(std::move(clock)) {
    _tracker.onServerLost = [this] {
        notify(data::NotificationKind::serverLost, text("notifications.serverLost.title"),
               text("notifications.serverLost.body"));
    };
    _tracker.onServerBack = [this] {
        notify(data::NotificationKind::serverBack, text("notifications.serverBack.title"),
               text("notifications.serverBack.body"));
    };
    if (!_tray) {
        return;
    }
    _tracker.onStateChanged = [this](TrayState state) { _tray->setState(state); };
    _tray->setWindowActiveCheck([this] {
        return _window && _window->isVisible() && !_window->isMinimized() &&
               _window->isActiveWindow();
    });
    connect(_tray.get(), &TrayController::openRequested, this, &TrayPresence::showWindow);
    connect(_tray.get(), &TrayController::signOutRequested, this, [this] {
        if (_signedIn) {
            Q_EMIT signOutRequested();
        }
    });
    connect(_tray.get(), &TrayController::quitRequested, this, &TrayPresence::quitRequested);
    _tray->setVisible(true);
}

void TrayPresence::followRouter(navigation::AppRouter& router, ConnectionFeed connection) {
    _connectionFeed = std::move(connection);
    connect(&router, &navigation::AppRouter::routeChanged, this, &TrayPresence::onRouteChanged);
    if (const auto route = router.currentRoute()) {
        onRouteChanged(*route);
    }
}

void TrayPresence::onRouteChanged(navigation::Route route) {
    const bool signedIn = route == navigation::Route::home;
    if (signedIn == _signedIn || _withdrawn) {
        return;
    }
    _signedIn = signedIn;
    if (!signedIn) {
        _connection.cancel();
        _tracker.setSignedOut();
        return;
    }
    _tracker.setSignedIn();
    // The home page follows the same picture; both share the one streaming connection.
    _connection = _connectionFeed().listen(
        [this](const domain::DeviceConnectionData& data) { _tracker.update(data); });
}

void TrayPresence::showWindow() {
    if (!_window || _withdrawn) {
        return;
    }
    _window->showNormal();
    _window->raise();
    _window->activateWindow();
}

bool TrayPresence::notify(data::NotificationKind kind, const QString& title, const QString& body) {
    return _tray && !_withdrawn && _tray->notify(kind, title, body);
}

void TrayPresence::withdraw() {
    _withdrawn = true;
    _connection.cancel();
    if (_tray) {
        _tray->setVisible(false);
    }
}

}  // namespace velmo::app
