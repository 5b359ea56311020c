// The opacity arithmetic of the gesture area. The fade controller runs from 0 (full opacity) to
// a target; the shown opacity is 1 + (end − 1) × decelerate(value).
#pragma once

#include <optional>

namespace velmo::ui_kit::gesture {

// The opacity the fade reaches at controller value 1: the smaller of the tap opacity and the
// hover opacity (the tap opacity when there is none).
[[nodiscard]] double opacityTweenEnd(double tapOpacity, std::optional<double> hoverOpacity);

// The controller value at which the shown opacity equals `opacity`, for a tween ending at `end`.
// Values the controller cannot reach are clamped to [0, 1].
[[nodiscard]] double actionTarget(double opacity, double end);

// Controller target while pressed.
[[nodiscard]] double tapTarget(double tapOpacity, std::optional<double> hoverOpacity);
// Controller target while hovered; without a hover opacity it is 1.3 × the tap opacity.
[[nodiscard]] double hoverTarget(double tapOpacity, std::optional<double> hoverOpacity);

// The content opacity shown at a controller value.
[[nodiscard]] double shownOpacity(double end, double controllerValue);

}  // namespace velmo::ui_kit::gesture
