#include "ui_kit/gesture_area/gesture_opacity.h"

#include "ui_kit/animation/curves.h"

#include <algorithm>

namespace velmo::ui_kit::gesture {

double opacityTweenEnd(double tapOpacity, std::optional<double> hoverOpacity) {
    return std::min(tapOpacity, hoverOpacity.value_or(tapOpacity));
}

double actionTarget(double opacity, double end) {
    if (opacity == end) {
        return 1.0;
    }
    // A tween that ends at full opacity cannot fade at all.
    if (end >= 1.0) {
        return 0.0;
    }
    return std::clamp((opacity - end) / (1.0 - end), 0.0, 1.0);
}

double tapTarget(double tapOpacity, std::optional<double> hoverOpacity) {
    return actionTarget(tapOpacity, opacityTweenEnd(tapOpacity, hoverOpacity));
}

double hoverTarget(double tapOpacity, std::optional<double> hoverOpacity) {
    return actionTarget(hoverOpacity.value_or(1.3 * tapOpacity),
                        opacityTweenEnd(tapOpacity, hoverOpacity));
}

double shownOpacity(double end, double controllerValue) {
    return 1.0 + (end - 1.0) * animation::decelerate(controllerValue);
}

}  // namespace velmo::ui_kit::gesture
