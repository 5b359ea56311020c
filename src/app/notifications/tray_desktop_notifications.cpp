#include "app/notifications/tray_desktop_notifications.h"

#include <QApplication>
#include <QDebug>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace velmo::app {

TrayDesktopNotifications::TrayDesktopNotifications() = default;
TrayDesktopNotifications::~TrayDesktopNotifications() = default;

QCoro::Task<void> TrayDesktopNotifications::setUp(const QString& appName) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::runtime_error("Desktop notifications need the widget application");
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            qInfo().noquote() << "Desktop notifications are off: this desktop has no system tray";
        }
        co_return;
    }
    // The entry stays hidden until something is posted through it.
    _trayIcon = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    _trayIcon->setToolTip(appName);
}

}  // namespace velmo::app
