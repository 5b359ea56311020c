#include "app/main/main_common.h"

#include "app/app_window.h"
#include "app/di/init_di.h"
#include "core/di/service_locator.h"
#include "core/localization/app_localization.h"
#include "core/network/system_proxy.h"
#include "core/platform/auto_launch/auto_launch_service.h"
#include "core/platform/device_info/device_info_service.h"
#include "core/platform/window/desktop_window_size_helper.h"
#include "core_ui/update/update_dialog_prompt.h"
#include "theme/app_theme.h"

#include <QApplication>

namespace velmo::app {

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

}  // namespace velmo::app
