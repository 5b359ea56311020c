// The icon of an operating system at a given size; systems without an icon of their own show
// the generic computer. A screen reader reads the system's name.
#pragma once

#include "core/platform/device_info/device_info.h"
#include "theme/app_icon.h"

#include <QLabel>

namespace velmo::pages {

class OperatingSystemWidget final : public QLabel {
    Q_OBJECT

public:
    OperatingSystemWidget(core::OperatingSystem system, int size, QWidget* parent = nullptr);

    [[nodiscard]] static theme::AppIcon iconFor(core::OperatingSystem system);
    [[nodiscard]] static QString nameOf(core::OperatingSystem system);
    [[nodiscard]] core::OperatingSystem system() const { return _system; }

private:
    core::OperatingSystem _system;
};

}  // namespace velmo::pages
