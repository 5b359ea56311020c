// A line of text in the link colour that runs an action: a link to screen readers, reachable by
// Tab and fading while hovered or pressed as every kit control does.
#pragma once

#include "ui_kit/gesture_area/gesture_area.h"

namespace velmo::ui_kit {

class AppTextLink final : public GestureArea {
    Q_OBJECT

public:
    AppTextLink(const QString& text, std::function<void()> onTap, QWidget* parent = nullptr);

    // Shown and said to screen readers alike; plain text always.
    void setText(const QString& text);
};

}  // namespace velmo::ui_kit
