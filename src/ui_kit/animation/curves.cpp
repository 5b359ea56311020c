#include "ui_kit/animation/curves.h"

#include <algorithm>
#include <cmath>

namespace velmo::ui_kit::animation {

namespace {

double bezierComponent(double p1, double p2, double s) {
    const double u = 1.0 - s;
    return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s) {
    const double u = 1.0 - s;
    return 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
}

}  // namespace

double cubicBezier(double x1, double y1, double x2, double y2, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0) {
        return t;
    }
    // Newton steps converge fast on these monotone curves; bisection catches flat slopes.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezierComponent(x1, x2, s) - t;
        if (std::abs(error) < 1e-7) {
            return bezierComponent(y1, y2, s);
        }
        const double slope = bezierSlope(x1, x2, s);
        if (std::abs(slope) < 1e-6) {
            break;
        }
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double low = 0.0;
    double high = 1.0;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezierComponent(x1, x2, s);
        if (std::abs(x - t) < 1e-7) {
            break;
        }
        (x < t ? low : high) = s;
        s = (low + high) / 2.0;
    }
    return bezierComponent(y1, y2, s);
}

double decelerate(double t) {
    const double u = 1.0 - t;
    return 1.0 - u * u;
}

double easeIn(double t) {
    return cubicBezier(0.42, 0.0, 1.0, 1.0, t);
}

double easeOut(double t) {
    return cubicBezier(0.0, 0.0, 0.58, 1.0, t);
}

double easeOutCubic(double t) {
    return cubicBezier(0.215, 0.61, 0.355, 1.0, t);
}

double emphasizedEaseInOut(double t) {
    constexpr double a1x = 0.05, a1y = 0.0, b1x = 0.133333, b1y = 0.06;
    constexpr double mx = 0.166666, my = 0.4;
    constexpr double a2x = 0.208333, a2y = 0.82, b2x = 0.25, b2y = 1.0;
    t = std::clamp(t, 0.0, 1.0);
    if (t < mx) {
        // Both segments are scaled into the unit square, drawn there and scaled back.
        return cubicBezier(a1x / mx, a1y / my, b1x / mx, b1y / my, t / mx) * my;
    }
    const double sx = 1.0 - mx;
    const double sy = 1.0 - my;
    return cubicBezier((a2x - mx) / sx, (a2y - my) / sy, (b2x - mx) / sx, (b2y - my) / sy,
                       (t - mx) / sx) *
               sy +
           my;
}

QEasingCurve easing(QEasingCurve::EasingFunction curve) {
    QEasingCurve result;
    result.setCustomType(curve);
    return result;
}

}  // namespace velmo::ui_kit::animation
