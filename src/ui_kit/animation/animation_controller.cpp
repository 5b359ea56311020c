#include "ui_kit/animation/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace velmo::ui_kit::animation {

AnimationController::AnimationController(int durationMs, double initialValue, QObject* parent)
    : QObject(parent), _value(std::clamp(initialValue, 0.0, 1.0)), _durationMs(durationMs) {
    _animation.setParent(this);
    connect(&_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyValue(value.toDouble()); });
    connect(&_animation, &QVariantAnimation::finished, this, [this] {
        applyValue(_animation.endValue().toDouble());
        if (auto done = std::exchange(_onComplete, {})) {
            done();
        }
    });
}

bool AnimationController::isAnimating() const {
    return _animation.state() == QAbstractAnimation::Running;
}

void AnimationController::animateTo(double target, int durationMs, const QEasingCurve& curve,
                                    std::function<void()> onComplete) {
    target = std::clamp(target, 0.0, 1.0);
    _animation.stop();
    _onComplete = {};
    if (target == _value || durationMs <= 0) {
        applyValue(target);
        if (onComplete) {
            onComplete();
        }
        return;
    }
    _onComplete = std::move(onComplete);
    _animation.setStartValue(_value);
    _animation.setEndValue(target);
    _animation.setDuration(durationMs);
    _animation.setEasingCurve(curve);
    _animation.start();
}

void AnimationController::forward(std::function<void()> onComplete) {
    animateTo(1.0, static_cast<int>(std::lround(_durationMs * (1.0 - _value))),
              QEasingCurve::Linear, std::move(onComplete));
}

void AnimationController::reverse(std::function<void()> onComplete) {
    animateTo(0.0, static_cast<int>(std::lround(_durationMs * _value)), QEasingCurve::Linear,
              std::move(onComplete));
}

void AnimationController::setValue(double value) {
    stop();
    applyValue(std::clamp(value, 0.0, 1.0));
}

void AnimationController::stop() {
    _animation.stop();
    _onComplete = {};
}

void AnimationController::applyValue(double value) {
    if (value == _value) {
        return;
    }
    _value = value;
    Q_EMIT valueChanged(value);
}

}  // namespace velmo::ui_kit::animation
