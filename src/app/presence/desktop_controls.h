// What the employee's menu asks of the running program as a whole: start at log-in, the
// diagnostics report and the log folder for the IT desk, and quitting.
#pragma once

#include "core/platform/auto_launch/auto_launch_service.h"
#include "core/platform/window/app_controls.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace velmo::navigation {
class AppRouter;
}

namespace velmo::app {

class CleanQuit;

class DesktopControls final : public core::AppControls {
public:
    // Writes the diagnostics report as it stands now.
    using DiagnosticsWriter = std::function<QString()>;

    // `autoLaunch` may be null (no start at log-in here); `router` shows the confirmation.
    DesktopControls(std::shared_ptr<core::AutoLaunchService> autoLaunch, CleanQuit& quit,
                    DiagnosticsWriter diagnostics, std::shared_ptr<navigation::AppRouter> router);

    [[nodiscard]] bool startsAtLogin() const override;
    void setStartsAtLogin(bool enabled) override;
    void copyDiagnostics() override;
    void openLogFolder() override;
    void quit() override;

private:
    std::shared_ptr<core::AutoLaunchService> _autoLaunch;
    QPointer<CleanQuit> _quit;
    DiagnosticsWriter _diagnostics;
    std::shared_ptr<navigation::AppRouter> _router;
};

}  // namespace velmo::app
