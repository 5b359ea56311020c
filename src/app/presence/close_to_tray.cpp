#include "app/presence/close_to_tray.h"

#include "app/app_window.h"
#include "app/presence/clean_quit.h"
#include "app/presence/tray_presence.h"
#include "core/localization/app_localization.h"

namespace velmo::app {

CloseToTray::CloseToTray(AppWindow& window, TrayPresence& tray, CleanQuit& quit,
                         std::shared_ptr<QSettings> settings)
    : _window(&window),
      _tray(&tray),
      _quit(&quit),
      _settings(settings ? std::move(settings) : std::make_shared<QSettings>()) {
    // Closing goes through here in every case: to the tray, or a clean quit.
    window.setCloseHandler([this] { return onCloseRequested(); });
}

CloseToTray::~CloseToTray() {
    if (_window) {
        _window->setCloseHandler({});
    }
}

bool CloseToTray::onCloseRequested() {
    if (!_quit || _quit->isQuitting()) {
        return false;
    }
    if (!_tray || !_tray->hasTray()) {
        _quit->quit();
        return true;
    }
    _window->hide();
    const QString key = QString::fromLatin1(trayNoticeShownKey);
    using core::AppLocalization;
    if (!_settings->value(key, false).toBool() &&
        _tray->notify(data::NotificationKind::stillRunning,
                      AppLocalization::translate("notifications.stillRunning.title"),
                      AppLocalization::translate("notifications.stillRunning.body"))) {
        _settings->setValue(key, true);
    }
    return true;
}

}  // namespace velmo::app
