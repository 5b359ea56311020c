// Desktop notifications through the program's tray entry. Without a tray (a bare X server,
// offscreen) there is nothing to set up: that is logged once per run, set-up succeeds, and
// nothing is shown.
#pragma once

#include "data/local_notification/desktop_notifications.h"

#include <QPointer>

namespace velmo::app {

class TrayController;

class TrayDesktopNotifications final : public data::DesktopNotifications {
public:
    // `tray` is null where the desktop has no tray.
    explicit TrayDesktopNotifications(TrayController* tray = nullptr);

    QCoro::Task<void> setUp(const QString& appName) override;
    bool show(data::NotificationKind kind, const QString& title, const QString& body) override;

private:
    QPointer<TrayController> _tray;
};

}  // namespace velmo::app
