#include "app/desktop_presence.h"

#include "app/app_window.h"
#include "core/async/detached_tasks.h"
#include "core/async/tasks.h"
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "core/diagnostics/diagnostics_report.h"
#include "core/localization/app_localization.h"
#include "core/logging/app_log.h"
#include "core/logging/log_categories.h"
#include "core_ui/popup/info_popup_notification.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_client_provider.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "domain/connection/use_cases/observe_connection_data_use_case.h"
#include "navigation/app_router.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QSysInfo>
#include <QUrl>

#include <exception>

namespace velmo::app {

namespace {

using core::AppLocalization;

QString text(const char* key) {
    return AppLocalization::translate(key);
}

// Signs out as the employee's menu does: the sign-out, then the sign-in page.
QCoro::Task<void> signOutFromTray(std::shared_ptr<domain::LogOutUseCase> logOut,
                                  std::shared_ptr<navigation::AppRouter> router) {
    co_await logOut->execute(domain::noParams);
    co_await router->goToNonAuthZone();
}

// The folder without the employee's user name in it.
QString withHomeAsTilde(const QString& path) {
    const QString home = QDir::homePath();
    return path.startsWith(home + u'/') ? u'~' + path.mid(home.size()) : path;
}

}  // namespace

DesktopPresence::DesktopPresence(AppWindow& window, std::unique_ptr<TrayController> tray,
                                 std::shared_ptr<core::AutoLaunchService> autoLaunch,
                                 std::shared_ptr<const core::Clock> clock,
                                 std::shared_ptr<QSettings> settings)
    : _window(&window),
      _tray(std::move(tray)),
      _autoLaunch(std::move(autoLaunch)),
      _settings(settings ? std::move(settings) : std::make_shared<QSettings>()),
      _clock(std::move(clock)),
      _tracker(_clock) {
    // Closing goes through here in every case: to the tray, or a clean quit.
    window.setCloseHandler([this] { return onCloseRequested(); });
    _tracker.onServerLost = [this] {
        notify(data::NotificationKind::serverLost, text("notifications.serverLost.title"),
               text("notifications.serverLost.body"));
    };
    _tracker.onServerBack = [this] {
        notify(data::NotificationKind::serverBack, text("notifications.serverBack.title"),
               text("notifications.serverBack.body"));
    };
    if (!_tray) {
        return;
    }
    _tracker.onStateChanged = [this](TrayState state) { _tray->setState(state); };
    _tray->setWindowActiveCheck([this] {
        return _window && _window->isVisible() && !_window->isMinimized() &&
               _window->isActiveWindow();
    });
    connect(_tray.get(), &TrayController::openRequested, this, &DesktopPresence::showWindow);
    connect(_tray.get(), &TrayController::signOutRequested, this, &DesktopPresence::signOut);
    connect(_tray.get(), &TrayController::quitRequested, this, &DesktopPresence::quit);
    _tray->setVisible(true);
}

DesktopPresence::~DesktopPresence() {
    if (_window) {
        _window->setCloseHandler({});
    }
}

void DesktopPresence::followRouter(navigation::AppRouter& router) {
    connect(&router, &navigation::AppRouter::routeChanged, this, &DesktopPresence::onRouteChanged);
    if (const auto route = router.currentRoute()) {
        onRouteChanged(*route);
    }
}

void DesktopPresence::onRouteChanged(navigation::Route route) {
    const bool signedIn = route == navigation::Route::home;
    if (signedIn == _signedIn) {
        return;
    }
    _signedIn = signedIn;
    if (!signedIn) {
        _connection.cancel();
        _tracker.setSignedOut();
        return;
    }
    _tracker.setSignedIn();
    auto& locator = core::getIt();
    if (!locator.isRegistered<domain::ObserveConnectionDataUseCase>()) {
        return;
    }
    // The home page follows the same picture; both share the one streaming connection.
    _connection =
        locator.get<domain::ObserveConnectionDataUseCase>()
            ->execute(domain::noParams)
            .listen([this](const domain::DeviceConnectionData& data) { _tracker.update(data); });
}

void DesktopPresence::showWindow() {
    if (!_window || _quitting) {
        return;
    }
    _window->showNormal();
    _window->raise();
    _window->activateWindow();
}

bool DesktopPresence::notify(data::NotificationKind kind, const QString& title,
                             const QString& body) {
    return _tray && !_quitting && _tray->notify(kind, title, body);
}

bool DesktopPresence::onCloseRequested() {
    if (_quitting) {
        return false;
    }
    if (!_tray) {
        quit();
        return true;
    }
    _window->hide();
    const QString key = QString::fromLatin1(trayNoticeShownKey);
    if (!_settings->value(key, false).toBool() &&
        notify(data::NotificationKind::stillRunning, text("notifications.stillRunning.title"),
               text("notifications.stillRunning.body"))) {
        _settings->setValue(key, true);
    }
    return true;
}

void DesktopPresence::signOut() const {
    auto& locator = core::getIt();
    if (!_signedIn || !locator.isRegistered<domain::LogOutUseCase>()) {
        return;
    }
    core::runDetached(
        signOutFromTray(locator.get<domain::LogOutUseCase>(), locator.get<navigation::AppRouter>()),
        "sign-out from the tray");
}

bool DesktopPresence::startsAtLogin() const {
    return _autoLaunch && _autoLaunch->isEnabled();
}

void DesktopPresence::setStartsAtLogin(bool enabled) {
    if (_autoLaunch) {
        core::runDetached(_autoLaunch->setEnabled(enabled), "start at log-in choice");
    }
}

QString DesktopPresence::diagnostics() {
    core::DiagnosticsFacts facts;
    facts.version = QCoreApplication::applicationVersion();
    facts.buildNumber = QCoreApplication::instance()->property("buildNumber").toString();
    facts.operatingSystem = QStringLiteral("%1 (%2 %3, %4)")
                                .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                     QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
    auto& locator = core::getIt();
    if (locator.isRegistered<core::AppConfig>()) {
        const auto config = locator.get<core::AppConfig>();
        facts.services = core::serviceAddresses(*config);
        facts.developmentBuild = config->isDevelopment();
        facts.proxy = core::proxyFor(config->backendBaseUrl);
    }
    if (locator.isReady<data::SharedPreferencesProvider>()) {
        facts.credentialStoreAvailable =
            !locator.get<data::SharedPreferencesProvider>()->isSessionVolatile();
    }
    facts.logFolder = QDir::toNativeSeparators(withHomeAsTilde(core::AppLog::folder()));
    facts.recentLog = core::AppLog::recentLines(core::diagnosticsLogLines);
    return core::diagnosticsReport(facts);
}

void DesktopPresence::copyDiagnostics() {
    QGuiApplication::clipboard()->setText(diagnostics());
    auto& locator = core::getIt();
    if (!locator.isRegistered<navigation::AppRouter>()) {
        return;
    }
    try {
        locator.get<navigation::AppRouter>()->showPopup(
            std::make_shared<core_ui::InfoPopupNotification>(
                QStringLiteral("menuItems.diagnosticsCopied.title"),
                QStringLiteral("menuItems.diagnosticsCopied.message")));
    } catch (const std::logic_error&) {
        // No page to show it on (the window is being built); the clipboard has it anyway.
    }
}

void DesktopPresence::openLogFolder() {
    const QString folder = core::AppLog::folder();
    // The folder may not exist yet when no file could be written; the file manager is told
    // anyway, so the employee sees where it would be.
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        qCWarning(lcApp).noquote() << "The log folder could not be shown in a file manager";
    }
}

void DesktopPresence::quit() {
    if (_quitting) {
        return;
    }
    _quitting = true;
    core::runDetached(quitCleanly(), "quitting");
}

QCoro::Task<void> DesktopPresence::quitCleanly() {
    QPointer<DesktopPresence> self(this);
    // Taken before the first suspension: the presence may be gone by the time the wait starts.
    const auto clock = _clock;
    _connection.cancel();
    if (_window) {
        _window->hide();
    }
    if (_tray) {
        _tray->setVisible(false);
    }
    auto& locator = core::getIt();
    try {
        // Leaving the signed-in scope stops reconnecting and starts closing the streaming
        // connection; the employee stays signed in for the next start.
        if (locator.isRegistered<core::AppScopes>()) {
            auto scopes = locator.get<core::AppScopes>();
            if (scopes->topScopeType() == core::AppScopeType::auth) {
                co_await scopes->popScope(core::AppScopeType::auth);
            }
        }
        // Waits for the server's side of the closing handshake (bounded by its close wait).
        if (locator.isReady<data::ServerPodClientProvider>()) {
            auto provider = locator.get<data::ServerPodClientProvider>();
            co_await provider->client().closeStream();
        }
    } catch (const std::exception& error) {
        qCWarning(lcApp).noquote()
            << "Quitting without closing the connection cleanly:" << error.what();
    }
    // Work started in the background (a sign-out's clean-up of the credential store, above all)
    // finishes before the program ends, or a signed-out employee would be signed in at the next
    // start. This quit is one such task itself, counted once it has been suspended.
    co_await core::delay(std::chrono::milliseconds(0));
    co_await core::detachedTasksFinish(1, backgroundWorkWait, *clock);
    if (self) {
        Q_EMIT quitFinished();
    }
    QCoreApplication::quit();
}

}  // namespace velmo::app
