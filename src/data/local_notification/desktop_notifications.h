// The operating system's desktop notifications, as far as the program uses them: set-up under
// the program's name.
#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velmo::data {

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Throws std::runtime_error when the facility refuses.
    virtual QCoro::Task<void> setUp(const QString& appName) = 0;
};

// The notification-area (tray) facility of the platform: Windows toasts, freedesktop
// notifications on Linux.
[[nodiscard]] std::shared_ptr<DesktopNotifications> createPlatformDesktopNotifications();

}  // namespace velmo::data
