// The program's entry in the system tray: the icon of the current state with its tooltip, the
// menu (Open Velmo, Sign out while signed in, Quit), a click that opens the window, and the
// desktop notifications, which go through the same entry.
#pragma once

#include "app/notifications/notification_gate.h"
#include "app/tray/tray_icons.h"
#include "app/tray/tray_state.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace velmo::app {

class TrayController final : public QObject {
    Q_OBJECT

public:
    // Whether this desktop shows tray icons at all.
    [[nodiscard]] static bool isTrayAvailable();

    explicit TrayController(std::shared_ptr<NotificationGate> gate,
                            TrayTheme theme = platformTrayTheme(), QObject* parent = nullptr);
    ~TrayController() override;

    // Shows the entry in the tray, or takes it away.
    void setVisible(bool visible);
    void setState(TrayState state);
    [[nodiscard]] TrayState state() const { return _state; }

    // Whether the program's window is in front; notifications wait while it is.
    void setWindowActiveCheck(std::function<bool()> isWindowActive);
    // Shows the notification through the tray when the gate lets it through.
    bool notify(data::NotificationKind kind, const QString& title, const QString& body);

    // What shows a notification that passed the gate; false when it could not be shown. The
    // tray's own message by default.
    using Presenter = std::function<bool(const QString& title, const QString& body)>;
    void setPresenter(Presenter presenter) { _present = std::move(presenter); }

    [[nodiscard]] QSystemTrayIcon* icon() const { return _icon.get(); }
    [[nodiscard]] QMenu* menu() const { return _menu.get(); }
    [[nodiscard]] QAction* openAction() const { return _open; }
    [[nodiscard]] QAction* signOutAction() const { return _signOut; }
    [[nodiscard]] QAction* quitAction() const { return _quit; }

Q_SIGNALS:
    void openRequested();
    void signOutRequested();
    void quitRequested();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    std::shared_ptr<NotificationGate> _gate;
    TrayTheme _theme;
    TrayState _state = TrayState::signedOut;
    std::function<bool()> _isWindowActive;
    Presenter _present;
    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _icon;
    QAction* _open;
    QAction* _signOut;
    QAction* _quit;
};

}  // namespace velmo::app
