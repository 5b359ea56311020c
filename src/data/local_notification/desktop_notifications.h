// The operating system's desktop notifications, as far as the program uses them: set-up under
// the program's name, and showing one notification of a kind. The application registers the
// platform's implementation before sign-in (a factory), so this layer needs no widgets.
#pragma once

#include <QCoroTask>
#include <QString>

namespace velmo::data {

// What a notification is about; the platform's rules (how often, when) go by it.
enum class NotificationKind {
    // The window was closed and the program goes on in the tray.
    stillRunning,
    // No connection to the server for a while, and the connection back after that.
    serverLost,
    serverBack,
    // The backend ended the session and the employee was signed out.
    sessionEnded,
    // A newer release was found.
    updateAvailable,
};

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Throws std::runtime_error when the facility refuses.
    virtual QCoro::Task<void> setUp(const QString& appName) = 0;
    // Shows the notification unless the platform's rules hold it back (the program's window is
    // in front, one of the same kind was shown a moment ago, there is nowhere to show it).
    // Returns whether it was shown.
    virtual bool show(NotificationKind kind, const QString& title, const QString& body) = 0;
};

}  // namespace velmo::data
