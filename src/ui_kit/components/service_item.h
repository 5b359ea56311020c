// A footer-style label in the link colour. It sits in a gesture area without an action, so it
// is inert: no hover or press feedback, no cursor, and a click does nothing. A screen reader
// sees a link (one without an action is reported unavailable).
#pragma once

#include "ui_kit/gesture_area/gesture_area.h"

namespace velmo::ui_kit {

class ServiceItem final : public GestureArea {
    Q_OBJECT

public:
    explicit ServiceItem(const QString& label, QWidget* parent = nullptr);
};

}  // namespace velmo::ui_kit
