#include "pages/my_devices/widgets/operating_system_widget.h"

namespace velmo::pages {

OperatingSystemWidget::OperatingSystemWidget(core::OperatingSystem system, int size,
                                             QWidget* parent)
    : QLabel(parent), _system(system) {
    setObjectName(QStringLiteral("operatingSystemIcon"));
    setTextFormat(Qt::PlainText);
    setFixedSize(size, size);
    setPixmap(iconFor(system).pixmap(size, std::nullopt, devicePixelRatioF()));
    setAccessibleName(nameOf(system));
}

QString OperatingSystemWidget::nameOf(core::OperatingSystem system) {
    switch (system) {
        case core::OperatingSystem::macos:
            return QStringLiteral("macOS");
        case core::OperatingSystem::windows:
            return QStringLiteral("Windows");
        case core::OperatingSystem::linux:
            return QStringLiteral("Linux");
        case core::OperatingSystem::ios:
            return QStringLiteral("iOS");
        case core::OperatingSystem::android:
            return QStringLiteral("Android");
        case core::OperatingSystem::web:
            return QStringLiteral("Web");
        case core::OperatingSystem::unknown:
            break;
    }
    return QStringLiteral("Unknown system");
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
