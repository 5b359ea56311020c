// The red text button: white label on an accent pill.
#pragma once

#include "ui_kit/gesture_area/gesture_area.h"

namespace velmo::ui_kit {

class AppTextButton final : public GestureArea {
    Q_OBJECT

public:
    AppTextButton(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace velmo::ui_kit
