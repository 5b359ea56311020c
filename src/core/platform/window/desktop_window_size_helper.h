// The root window's size: it opens at 1150 × 750 and can never be made smaller.
#pragma once

#include <QCoroTask>
#include <QSize>

class QWidget;

namespace velmo::core {

class DesktopWindowSizeHelper final {
public:
    static constexpr QSize windowSize{1150, 750};
    static constexpr QSize minimumWindowSize{1150, 750};

    // Sets the size of `window`, then its minimum size.
    static QCoro::Task<void> setMinWindowSize(QWidget& window);
};

}  // namespace velmo::core
