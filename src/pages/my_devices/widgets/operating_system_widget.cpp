#include "pages/my_devices/widgets/operating_system_widget.h"

namespace velmo::pages {

OperatingSystemWidget::OperatingSystemWidget(core::OperatingSystem system, int size,
                                             QWidget* parent)
    : QLabel(parent), _system(system) {
    setObjectName(QStringLiteral("operatingSystemIcon"));
    setFixedSize(size, size);
    setPixmap(iconFor(system).pixmap(size, std::nullopt, devicePixelRatioF()));
}

theme::AppIcon OperatingSystemWidget::iconFor(core::OperatingSystem system) {
    switch (system) {
        case core::OperatingSystem::macos:
            return theme::icons::macosIcon;
        case core::OperatingSystem::windows:
            return theme::icons::windowsIcon;
        case core::OperatingSystem::linux:
            return theme::icons::linuxIcon;
        case core::OperatingSystem::ios:
        case core::OperatingSystem::android:
        case core::OperatingSystem::web:
        case core::OperatingSystem::unknown:
            return theme::icons::computer;
    }
    return theme::icons::computer;
}

}  // namespace velmo::pages
