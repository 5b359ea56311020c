// The animation curves of the UI kit, as pure functions of t in [0, 1]. Every component takes its
// curves from here, so durations and shapes stay in one place.
#pragma once

#include "theme/metrics.h"

#include <QEasingCurve>

namespace velmo::ui_kit::animation {

// A cubic Bézier from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2), read as y(x).
[[nodiscard]] double cubicBezier(double x1, double y1, double x2, double y2, double t);

// 1 − (1 − t)²
[[nodiscard]] double decelerate(double t);
// cubic Bézier 0.42, 0, 1, 1
[[nodiscard]] double easeIn(double t);
// cubic Bézier 0, 0, 0.58, 1
[[nodiscard]] double easeOut(double t);
// cubic Bézier 0.215, 0.61, 0.355, 1
[[nodiscard]] double easeOutCubic(double t);
// Two cubics joined at (0.166666, 0.4): through (0.05, 0), (0.133333, 0.06) to the joint, then
// through (0.208333, 0.82), (0.25, 1) to (1, 1).
[[nodiscard]] double emphasizedEaseInOut(double t);
[[nodiscard]] inline double linear(double t) {
    return t;
}

// A QEasingCurve that follows one of the functions above.
[[nodiscard]] QEasingCurve easing(QEasingCurve::EasingFunction curve);

}  // namespace velmo::ui_kit::animation
