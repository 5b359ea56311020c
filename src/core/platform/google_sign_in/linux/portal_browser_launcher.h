// Opens the system browser through the desktop portal's OpenURI call on the session bus. Any user
// of the computer can read a program's arguments (/proc/<pid>/cmdline), and the sign-in's address
// carries its state and PKCE challenge, so the address travels over D-Bus instead. Only where the
// bus has no portal is xdg-open started with it.
#pragma once

#include "core/platform/google_sign_in/google_desktop_sign_in.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::core {

class PortalBrowserLauncher final : public BrowserLauncher {
public:
    // Starts a program on its own; false when it cannot be started.
    using ProgramStarter =
        std::function<bool(const QString& program, const QStringList& arguments)>;

    static constexpr std::chrono::seconds portalCallLimit{10};

    explicit PortalBrowserLauncher(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   ProgramStarter start = nullptr);
    ~PortalBrowserLauncher() override;
    PortalBrowserLauncher(const PortalBrowserLauncher&) = delete;
    PortalBrowserLauncher& operator=(const PortalBrowserLauncher&) = delete;

    // True once the address is on its way to the portal: its answer comes later, and a portal
    // that refuses is logged (the sign-in page offers the link all the same).
    [[nodiscard]] bool open(const QUrl& url) override;

private:
    QDBusConnection _bus;
    ProgramStarter _start;
    // Parent of the calls in flight: their answers are dropped when the launcher goes.
    std::unique_ptr<QObject> _calls = std::make_unique<QObject>();
};

}  // namespace velmo::core
