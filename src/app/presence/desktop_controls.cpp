#include "app/presence/desktop_controls.h"

#include "app/presence/clean_quit.h"
#include "core/async/tasks.h"
#include "core/logging/app_log.h"
#include "core/logging/log_categories.h"
#include "core_ui/popup/info_popup_notification.h"
#include "navigation/app_router.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>

#include <stdexcept>

namespace velmo::app {

DesktopControls::DesktopControls(std::shared_ptr<core::AutoLaunchService> autoLaunch,
                                 CleanQuit& quit, DiagnosticsWriter diagnostics,
                                 std::shared_ptr<navigation::AppRouter> router)
    : _autoLaunch(std::move(autoLaunch)),
      _quit(&quit),
      _diagnostics(std::move(diagnostics)),
      _router(std::move(router)) {}

bool DesktopControls::startsAtLogin() const {
    return _autoLaunch && _autoLaunch->isEnabled();
}

void DesktopControls::setStartsAtLogin(bool enabled) {
    if (_autoLaunch) {
        core::runDetached(_autoLaunch->setEnabled(enabled), "start at log-in choice");
    }
}

void DesktopControls::copyDiagnostics() {
    QGuiApplication::clipboard()->setText(_diagnostics());
    try {
        _router->showPopup(std::make_shared<core_ui::InfoPopupNotification>(
            QStringLiteral("menuItems.diagnosticsCopied.title"),
            QStringLiteral("menuItems.diagnosticsCopied.message")));
    } catch (const std::logic_error&) {
        // No page to show it on (the window is being built); the clipboard has it anyway.
    }
}

void DesktopControls::openLogFolder() {
    const QString folder = core::AppLog::folder();
    // The folder may not exist yet when no file could be written; the file manager is told
    // anyway, so the employee sees where it would be.
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        qCWarning(lcApp).noquote() << "The log folder could not be shown in a file manager";
    }
}

void DesktopControls::quit() {
    if (_quit) {
        _quit->quit();
    }
}

}  // namespace velmo::app
