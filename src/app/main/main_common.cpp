#include "app/main/main_common.h"

#include "app/app_window.h"
#include "app/di/init_di.h"
#include "app/main/single_instance.h"
#include "app/notifications/tray_desktop_notifications.h"
#include "app/presence/clean_quit.h"
#include "app/presence/close_to_tray.h"
#include "app/presence/desktop_controls.h"
#include "app/presence/diagnostics_text.h"
#include "app/presence/tray_presence.h"
#include "app/presence/update_notice.h"
#include "core/async/tasks.h"
#include "core/config/app_config.h"
#include "core/crash/crash_reports.h"
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "core/localization/app_localization.h"
#include "core/logging/app_log.h"
#include "core/logging/log_categories.h"
#include "core/network/system_proxy.h"
#include "core/platform/auto_launch/auto_launch_service.h"
#include "core/platform/device_info/device_info_service.h"
#include "core/platform/platform_files.h"
#include "core/platform/tls_backend.h"
#include "core/platform/window/app_controls.h"
#include "core/platform/window/desktop_window_size_helper.h"
#include "core_ui/crash/crash_report_dialog.h"
#include "core_ui/update/update_dialog_prompt.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_client_provider.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "domain/connection/use_cases/observe_connection_data_use_case.h"
#include "navigation/app_router.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace velmo::app {

namespace {

// Offers an update in the window and, while the window is away, on the desktop too.
class UpdatePromptWithNotice final : public update::UpdatePrompt {
public:
    UpdatePromptWithNotice(std::shared_ptr<update::UpdatePrompt> prompt, TrayPresence& presence)
        : _prompt(std::move(prompt)), _presence(&presence) {}

    void showUpdate(const update::UpdateOffer& offer) override {
        if (_presence) {
            _presence->notify(
                data::NotificationKind::updateAvailable,
                core::AppLocalization::translate("notifications.updateAvailable.title"),
                core::AppLocalization::translate("notifications.updateAvailable.body")
                    .arg(noticeVersion(offer.release)));
        }
        _prompt->showUpdate(offer);
    }

private:
    std::shared_ptr<update::UpdatePrompt> _prompt;
    QPointer<TrayPresence> _presence;
};

// Offers the report of a crash of an earlier run, once, over the window when it is first shown
// (a log-in start waits in the tray until then).
class CrashReportOffer final : public QObject {
public:
    CrashReportOffer(AppWindow& window, core::CrashReport report)
        : QObject(&window), _window(&window), _report(std::move(report)) {
        if (window.isVisible()) {
            QTimer::singleShot(0, this, &CrashReportOffer::show);
        } else {
            window.installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Show) {
            _window->removeEventFilter(this);
            QTimer::singleShot(0, this, &CrashReportOffer::show);
        }
        return false;
    }

private:
    void show() {
        QSettings settings;
        core::CrashReports::markOffered(_report, settings);
        auto* dialog = new core_ui::CrashReportDialog(_report.text, _window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        deleteLater();
    }

    QPointer<AppWindow> _window;
    core::CrashReport _report;
};

void offerCrashReport(AppWindow& window) {
    const QString folder = core::AppLog::folder();
    core::CrashReports::prune(folder);
    auto report = core::CrashReports::unoffered(folder, QSettings());
    if (!report) {
        return;
    }
    qCWarning(lcApp).noquote() << "The last run ended with a crash; its report is"
                               << QDir::toNativeSeparators(report->path);
    new CrashReportOffer(window, std::move(*report));
}

// Leaves the signed-in scope for this run, which stops reconnecting and starts closing the
// streaming connection, and waits for the server's side of the closing handshake (bounded by its
// close wait). The employee stays signed in for the next start.
QCoro::Task<void> closeSession() {
    auto& locator = core::getIt();
    auto scopes = locator.get<core::AppScopes>();
    if (scopes->topScopeType() == core::AppScopeType::auth) {
        co_await scopes->popScope(core::AppScopeType::auth);
    }
    // The client is made once the keys it needs have been read from the store; until then there
    // is no connection to close.
    if (locator.isReady<data::ServerPodClientProvider>()) {
        auto provider = locator.get<data::ServerPodClientProvider>();
        co_await provider->client().closeStream();
    }
}

// Signs out as the employee's menu does: the sign-out, then the sign-in page. The tray asks only
// while signed in, so the signed-in services are there.
QCoro::Task<void> signOutFromTray() {
    auto& locator = core::getIt();
    auto logOut = locator.get<domain::LogOutUseCase>();
    auto router = locator.get<navigation::AppRouter>();
    co_await logOut->execute(domain::noParams);
    co_await router->goToNonAuthZone();
}

QString currentDiagnostics() {
    auto& locator = core::getIt();
    // The store opens in the background at start; until it has, whether it works is unknown.
    std::optional<bool> credentialStore;
    if (locator.isReady<data::SharedPreferencesProvider>()) {
        credentialStore = !locator.get<data::SharedPreferencesProvider>()->isSessionVolatile();
    }
    return diagnosticsText(*locator.get<core::AppConfig>(), credentialStore);
}

QCoro::Task<void> start(QApplication& application, StartOptions options, RunningApp& running) {
    try {
        running = co_await mainCommon(application, options);
    } catch (const std::exception& error) {
        qCCritical(lcApp).noquote() << "Velmo could not start:" << error.what();
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(1); });
    }
}

}  // namespace

RunningApp::RunningApp() = default;
RunningApp::RunningApp(RunningApp&&) noexcept = default;
RunningApp& RunningApp::operator=(RunningApp&&) noexcept = default;

RunningApp::~RunningApp() {
    close();
}

void RunningApp::close() {
    controls.reset();
    closing.reset();
    quit.reset();
    tray.reset();
    window.reset();
}

StartOptions readStartOptions(const QStringList& arguments) {
    StartOptions options;
    options.loginStart =
        arguments.mid(1).contains(QString::fromLatin1(core::AutoLaunchService::loginStartArgument));
    return options;
}

QCoro::Task<RunningApp> mainCommon(QApplication& application, StartOptions options) {
    // The toolkit is bound to the platform once the QApplication exists.
    theme::installTheme(application);
    // Before the first connection: a TLS implementation in use cannot be changed.
    if (!core::chooseTlsBackend()) {
        qCCritical(lcApp).noquote() << "This installation lacks its platform's TLS; no secure "
                                       "connection can be made";
    }
    // Before the first request: every request and the streaming connection ask it.
    core::SystemProxyFactory::install();

    // This computer's hardware, gathered once off the GUI thread while the rest starts up (WMI
    // can take a while); the pages need it only from sign-in on.
    auto gatherHardware = core::DeviceInfoService::init();

    auto autoLaunch = std::make_shared<core::AutoLaunchService>();
    auto registerAutoLaunch = autoLaunch->setup();
    co_await std::move(registerAutoLaunch);

    core::AppLocalization::initialize();

    // Sized before the first page is shown, and never smaller than that.
    RunningApp running;
    running.window = std::make_unique<AppWindow>();
    auto size = core::DesktopWindowSizeHelper::setMinWindowSize(*running.window);
    co_await std::move(size);

    // The tray, where the desktop has one, keeps the program running with its window closed.
    std::unique_ptr<TrayController> tray;
    if (TrayController::isTrayAvailable()) {
        tray = std::make_unique<TrayController>(std::make_shared<NotificationGate>());
    }
    QApplication::setQuitOnLastWindowClosed(false);
    running.tray = std::make_unique<TrayPresence>(*running.window, std::move(tray));
    running.quit = std::make_unique<CleanQuit>(*running.window, *running.tray, closeSession);
    running.closing = std::make_unique<CloseToTray>(*running.window, *running.tray, *running.quit);
    QObject::connect(running.tray.get(), &TrayPresence::signOutRequested, running.tray.get(),
                     [] { core::runDetached(signOutFromTray(), "sign-out from the tray"); });
    QPointer<TrayController> trayForNotifications = running.tray->tray();

    initDI([trayForNotifications] {
        return std::make_shared<TrayDesktopNotifications>(trayForNotifications.data());
    });
    auto& locator = core::getIt();
    running.controls = std::make_unique<DesktopControls>(
        autoLaunch, *running.quit, currentDiagnostics, locator.get<navigation::AppRouter>());
    locator.registerSingleton<core::AppControls>(
        std::shared_ptr<core::AppControls>(running.controls.get(), [](core::AppControls*) {}));
    // Core's updater finds releases; the window that offers them belongs to the UI layers.
    // The installer replaces the program's files: once it runs, Velmo quits as from the tray.
    QPointer<CleanQuit> quit = running.quit.get();
    locator.registerSingleton<update::UpdatePrompt>(std::make_shared<UpdatePromptWithNotice>(
        std::make_shared<core_ui::UpdateDialogPrompt>(core_ui::UpdateDialog::UrlOpener{},
                                                      running.window.get(),
                                                      [quit] {
                                                          if (quit) {
                                                              quit->quit();
                                                          }
                                                      }),
        *running.tray));

    co_await std::move(gatherHardware);
    running.window->buildRootView();
    offerCrashReport(*running.window);
    running.tray->followRouter(*locator.get<navigation::AppRouter>(), [] {
        return core::getIt().get<domain::ObserveConnectionDataUseCase>()->execute(domain::noParams);
    });
    if (options.loginStart && running.tray->hasTray()) {
        qCInfo(lcApp).noquote() << "Started at log-in: the window waits in the tray";
    } else {
        running.window->show();
    }
    co_return running;
}

int runApplication(int argc, char* argv[], const QString& version, const QString& buildNumber,
                   const std::function<void()>& prepare) {
    // The log and the crash handler first, so that Qt's own start-up lines and a crash in it
    // are kept too.
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(version);
    core::makeSettingsPrivate(QSettings().fileName());
    core::AppLog::install();
    core::CrashReports::install(core::AppLog::folder(), version, buildNumber);

    QApplication application(argc, argv);
    application.setProperty("buildNumber", buildNumber);
    core::AppLog::applyDebugSwitch(
        QSettings().value(QString::fromLatin1(core::AppLog::debugSetting)).toString());
    qCInfo(lcApp).noquote() << "Velmo" << version << QStringLiteral("(build %1)").arg(buildNumber)
                            << "starting, process" << QCoreApplication::applicationPid();
    // Every folder a plugin may come from: support reads here which ones this copy trusts.
    qCInfo(lcApp).noquote() << "Plugins from"
                            << QCoreApplication::libraryPaths().join(QStringLiteral(", "));
    if (prepare) {
        prepare();
    }

    // A second start (log-in start plus a click on the shortcut) shows the running copy instead
    // of racing it for the one credential entry and settings file.
    SingleInstance instance;
    switch (instance.claim()) {
        case SingleInstance::Role::secondary:
            qCInfo(lcApp).noquote() << "Velmo is already running: its window is shown";
            return 0;
        case SingleInstance::Role::failed:
            // Never end silently on an answer that did not come: the employee sees a window.
            qCWarning(lcApp).noquote() << "Velmo seems to be running but did not confirm; this copy"
                                       << "shows its own window";
            break;
        case SingleInstance::Role::primary:
            break;
    }

    RunningApp running;
    QObject::connect(&instance, &SingleInstance::activationRequested, &application, [&running] {
        if (running.tray) {
            running.tray->showWindow();
        }
    });
    [[maybe_unused]] auto started =
        start(application, readStartOptions(QCoreApplication::arguments()), running);
    const int code = QApplication::exec();
    running.close();
    return code;
}

}  // namespace velmo::app
