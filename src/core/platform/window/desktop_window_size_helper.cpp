#include "core/platform/window/desktop_window_size_helper.h"

#include <QWidget>

namespace velmo::core {

QCoro::Task<void> DesktopWindowSizeHelper::setMinWindowSize(QWidget& window) {
    window.resize(windowSize);
    window.setMinimumSize(minimumWindowSize);
    co_return;
}

}  // namespace velmo::core
