// How the running program lives on the desktop outside its pages: the tray entry that follows
// sign-in and the connection, closing the window to the tray (or quitting where there is no
// tray), the notifications that matter while the window is away, start at log-in as the employee
// chose it, and quitting cleanly.
#pragma once

#include "app/tray/tray_controller.h"
#include "app/tray/tray_state.h"
#include "core/async/subscription.h"
#include "core/platform/auto_launch/auto_launch_service.h"
#include "core/platform/window/app_controls.h"
#include "data/local_notification/desktop_notifications.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSettings>

#include <chrono>
#include <memory>

namespace velmo::navigation {
class AppRouter;
enum class Route;
}  // namespace velmo::navigation

namespace velmo::app {

class AppWindow;

class DesktopPresence final : public QObject, public core::AppControls {
    Q_OBJECT

public:
    // The setting that remembers the "still running in the tray" notice was given.
    static constexpr auto trayNoticeShownKey = "trayNoticeShown";
    // How long quitting waits for work started in the background to finish.
    static constexpr std::chrono::seconds backgroundWorkWait{5};

    // `tray` is null where the desktop has none; `settings` default to the application's.
    DesktopPresence(
        AppWindow& window, std::unique_ptr<TrayController> tray,
        std::shared_ptr<core::AutoLaunchService> autoLaunch,
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>(),
        std::shared_ptr<QSettings> settings = {});
    ~DesktopPresence() override;

    [[nodiscard]] bool hasTray() const { return _tray != nullptr; }
    [[nodiscard]] TrayController* tray() const { return _tray.get(); }
    [[nodiscard]] const TrayStateTracker& tracker() const { return _tracker; }
    [[nodiscard]] bool isQuitting() const { return _quitting; }

    // Follows sign-in from the router's pages and, while signed in, the connection.
    void followRouter(navigation::AppRouter& router);
    // Shows the window in front: a tray click, a second start, a notification.
    void showWindow();
    // Shows the notification where there is a tray and the gate lets it through.
    bool notify(data::NotificationKind kind, const QString& title, const QString& body);

    // AppControls
    [[nodiscard]] bool startsAtLogin() const override;
    void setStartsAtLogin(bool enabled) override;
    void copyDiagnostics() override;
    void openLogFolder() override;
    void quit() override;

    // The report copyDiagnostics puts on the clipboard.
    [[nodiscard]] static QString diagnostics();

Q_SIGNALS:
    // The streaming connection is closed and the event loop is told to end.
    void quitFinished();

private:
    bool onCloseRequested();
    void onRouteChanged(navigation::Route route);
    void signOut() const;
    QCoro::Task<void> quitCleanly();

    QPointer<AppWindow> _window;
    std::unique_ptr<TrayController> _tray;
    std::shared_ptr<core::AutoLaunchService> _autoLaunch;
    std::shared_ptr<QSettings> _settings;
    std::shared_ptr<const core::Clock> _clock;
    TrayStateTracker _tracker;
    core::Subscription _connection;
    bool _signedIn = false;
    bool _quitting = false;
};

}  // namespace velmo::app
