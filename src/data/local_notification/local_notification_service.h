// Registers the program with the desktop notifications under its application name, and shows
// notifications through them once that succeeded.
#pragma once

#include "data/local_notification/desktop_notifications.h"

#include <QCoroTask>

#include <memory>

namespace velmo::data {

class LocalNotificationService final {
public:
    explicit LocalNotificationService(std::shared_ptr<DesktopNotifications> notifications);

    // Never fails: the home page waits for it, so a failed set-up is logged and the program goes
    // on without desktop notifications.
    QCoro::Task<void> init();
    [[nodiscard]] bool isAvailable() const { return _available; }

    // Shows the notification when set-up succeeded and the platform's rules let it through;
    // returns whether it was shown.
    bool notify(NotificationKind kind, const QString& title, const QString& body);

private:
    std::shared_ptr<DesktopNotifications> _notifications;
    bool _available = false;
};

}  // namespace velmo::data
