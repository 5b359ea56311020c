#include "app/main/main_common.h"

#include "app/app_window.h"
#include "app/di/init_di.h"
#include "app/main/single_instance.h"
#include "core/di/service_locator.h"
#include "core/localization/app_localization.h"
#include "core/network/system_proxy.h"
#include "core/platform/auto_launch/auto_launch_service.h"
#include "core/platform/device_info/device_info_service.h"
#include "core/platform/window/desktop_window_size_helper.h"
#include "core_ui/update/update_dialog_prompt.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>

namespace velmo::app {

namespace {

QCoro::Task<void> start(QApplication& application, std::unique_ptr<AppWindow>& window) {
    try {
        window = co_await mainCommon(application);
    } catch (const std::exception& error) {
        qCritical().noquote() << "Velmo could not start:" << error.what();
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(1); });
    }
}

}  // namespace

QCoro::Task<std::unique_ptr<AppWindow>> mainCommon(QApplication& application) {
    // The toolkit is bound to the platform once the QApplication exists.
    theme::installTheme(application);
    // Before the first request: every request and the streaming connection ask it.
    core::SystemProxyFactory::install();

    // This computer's hardware, gathered once off the GUI thread while the rest starts up (WMI
    // can take a while); the pages need it only from sign-in on.
    auto gatherHardware = core::DeviceInfoService::init();

    core::AutoLaunchService autoLaunch;
    auto registerAutoLaunch = autoLaunch.setup();
    co_await std::move(registerAutoLaunch);

    core::AppLocalization::initialize();

    // Sized before the first page is shown, and never smaller than that.
    auto window = std::make_unique<AppWindow>();
    auto size = core::DesktopWindowSizeHelper::setMinWindowSize(*window);
    co_await std::move(size);

    initDI();
    // Core's updater finds releases; the window that offers them belongs to the UI layers.
    core::getIt().registerSingleton<core::UpdatePrompt>(
        std::make_shared<core_ui::UpdateDialogPrompt>(core_ui::UpdateDialog::UrlOpener{},
                                                      window.get()));

    co_await std::move(gatherHardware);
    window->buildRootView();
    window->show();
    co_return window;
}

int runApplication(int argc, char* argv[], const QString& version, const QString& buildNumber,
                   const std::function<void()>& prepare) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(version);
    application.setProperty("buildNumber", buildNumber);
    if (prepare) {
        prepare();
    }

    // A second start (log-in start plus a click on the shortcut) shows the running copy instead
    // of racing it for the one credential entry and settings file.
    SingleInstance instance;
    switch (instance.claim()) {
        case SingleInstance::Role::secondary:
            qInfo().noquote() << "Velmo is already running: its window is shown";
            return 0;
        case SingleInstance::Role::failed:
            qCritical().noquote() << "Velmo is already running but does not answer";
            return 1;
        case SingleInstance::Role::primary:
            break;
    }

    std::unique_ptr<AppWindow> window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &application, [&window] {
        if (window) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    });
    [[maybe_unused]] auto started = start(application, window);
    const int code = QApplication::exec();
    window.reset();
    return code;
}

}  // namespace velmo::app
