#include "app/notifications/tray_desktop_notifications.h"

#include "app/tray/tray_controller.h"
#include "core/logging/log_categories.h"

#include <QApplication>
#include <QDebug>

#include <stdexcept>

namespace velmo::app {

TrayDesktopNotifications::TrayDesktopNotifications(TrayController* tray) : _tray(tray) {}

QCoro::Task<void> TrayDesktopNotifications::setUp(const QString&) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::runtime_error("Desktop notifications need the widget application");
    }
    if (!_tray) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            qCInfo(lcTray).noquote()
                << "Desktop notifications are off: this desktop has no system tray";
        }
    }
    co_return;
}

bool TrayDesktopNotifications::show(data::NotificationKind kind, const QString& title,
                                    const QString& body) {
    return _tray && _tray->notify(kind, title, body);
}

}  // namespace velmo::app
