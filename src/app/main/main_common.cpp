#include "app/main/main_common.h"

#include "app/app_window.h"
#include "app/di/init_di.h"
#include "core/localization/app_localization.h"
#include "theme/app_theme.h"

#include <QApplication>

namespace velmo::app {

QCoro::Task<std::unique_ptr<AppWindow>> mainCommon(QApplication& application) {
    // The toolkit is bound to the platform once the QApplication exists.
    theme::installTheme(application);

    core::AppLocalization::initialize();

    initDI();

    auto window = std::make_unique<AppWindow>();
    // Sized before the first page is shown, and never smaller than the minimum.
    window->resize(AppWindow::minimumWindowSize);
    window->show();
    co_return window;
}

}  // namespace velmo::app
