// Closing the window: it goes to the tray, and the employee is told once that Velmo still runs
// there; where the desktop has no tray, closing quits cleanly. Once quitting, the window closes.
#pragma once

#include <QPointer>
#include <QSettings>

#include <memory>

namespace velmo::app {

class AppWindow;
class CleanQuit;
class TrayPresence;

class CloseToTray final {
public:
    // The setting that remembers the "still running in the tray" notice was given.
    static constexpr auto trayNoticeShownKey = "trayNoticeShown";

    // Takes over the window's close button; `settings` default to the application's.
    CloseToTray(AppWindow& window, TrayPresence& tray, CleanQuit& quit,
                std::shared_ptr<QSettings> settings = {});
    ~CloseToTray();
    CloseToTray(const CloseToTray&) = delete;
    CloseToTray& operator=(const CloseToTray&) = delete;

private:
    // True when the close is taken care of here (the window stays or the clean quit runs).
    bool onCloseRequested();

    QPointer<AppWindow> _window;
    QPointer<TrayPresence> _tray;
    QPointer<CleanQuit> _quit;
    std::shared_ptr<QSettings> _settings;
};

}  // namespace velmo::app
