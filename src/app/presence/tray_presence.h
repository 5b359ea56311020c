// The program on the desktop while its window may be away: the tray entry that follows sign-in
// and the connection, the notifications that matter then, and bringing the window back.
#pragma once

#include "app/tray/tray_controller.h"
#include "app/tray/tray_state.h"
#include "core/async/stream.h"
#include "core/async/subscription.h"
#include "data/local_notification/desktop_notifications.h"
#include "domain/connection/models/device_connection_data.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace velmo::navigation {
class AppRouter;
enum class Route;
}  // namespace velmo::navigation

namespace velmo::app {

class AppWindow;

class TrayPresence final : public QObject {
    Q_OBJECT

public:
    // The signed-in employee's connection, as the home page sees it.
    using ConnectionFeed = std::function<core::Stream<domain::DeviceConnectionData>()>;

    // `tray` is null where the desktop has none.
    TrayPresence(AppWindow& window, std::unique_ptr<TrayController> tray,
                 std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    [[nodiscard]] bool hasTray() const { return _tray != nullptr; }
    [[nodiscard]] TrayController* tray() const { return _tray.get(); }
    [[nodiscard]] const TrayStateTracker& tracker() const { return _tracker; }
    [[nodiscard]] bool isSignedIn() const { return _signedIn; }

    // Follows sign-in from the router's pages and, while signed in, `connection`.
    void followRouter(navigation::AppRouter& router, ConnectionFeed connection);
    // Shows the window in front: a tray click, a second start, a notification.
    void showWindow();
    // Shows the notification where there is a tray and the gate lets it through.
    bool notify(data::NotificationKind kind, const QString& title, const QString& body);
    // The program is quitting: the icon goes, the connection is no longer followed, and nothing
    // more is shown.
    void withdraw();

Q_SIGNALS:
    // From the tray's menu, only while signed in.
    void signOutRequested();
    void quitRequested();

private:
    void onRouteChanged(navigation::Route route);

    QPointer<AppWindow> _window;
    std::unique_ptr<TrayController> _tray;
    TrayStateTracker _tracker;
    ConnectionFeed _connectionFeed;
    core::Subscription _connection;
    bool _signedIn = false;
    bool _withdrawn = false;
};

}  // namespace velmo::app
