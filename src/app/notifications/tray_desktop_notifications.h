// Desktop notifications through the system tray. Without a tray (a bare X server, offscreen)
// there is nothing to set up: that is logged once per run and set-up succeeds.
#pragma once

#include "data/local_notification/desktop_notifications.h"

#include <memory>

class QSystemTrayIcon;

namespace velmo::app {

class TrayDesktopNotifications final : public data::DesktopNotifications {
public:
    TrayDesktopNotifications();
    ~TrayDesktopNotifications() override;

    QCoro::Task<void> setUp(const QString& appName) override;

    // The tray entry that notifications go through; null when there is no tray.
    [[nodiscard]] QSystemTrayIcon* trayIcon() const { return _trayIcon.get(); }

private:
    std::unique_ptr<QSystemTrayIcon> _trayIcon;
};

}  // namespace velmo::app
