// A value between 0 and 1 that animates towards a target. It holds only the number and tells
// listeners when it changes; paint code reads value(). Its timer runs only while it moves.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace velmo::ui_kit::animation {

class AnimationController final : public QObject {
    Q_OBJECT

public:
    explicit AnimationController(int durationMs = 0, double initialValue = 0.0,
                                 QObject* parent = nullptr);

    [[nodiscard]] double value() const { return _value; }
    [[nodiscard]] bool isAnimating() const;
    [[nodiscard]] int duration() const { return _durationMs; }

    // Moves from the present value to `target` in `durationMs` along `curve`. `onComplete` runs
    // when the target is reached, not when a newer call supersedes this one. A target equal to
    // the present value completes at once.
    void animateTo(double target, int durationMs, const QEasingCurve& curve = QEasingCurve::Linear,
                   std::function<void()> onComplete = {});
    // Linear runs to 1 or 0 whose length is the share of the full duration still to go.
    void forward(std::function<void()> onComplete = {});
    void reverse(std::function<void()> onComplete = {});
    // Jumps to `value` and stops any run (no completion).
    void setValue(double value);
    void stop();

    // The running animation (tests and the idle check look at it).
    [[nodiscard]] const QVariantAnimation& animation() const { return _animation; }

Q_SIGNALS:
    void valueChanged(double value);

private:
    void applyValue(double value);

    QVariantAnimation _animation;
    std::function<void()> _onComplete;
    double _value;
    int _durationMs;
};

}  // namespace velmo::ui_kit::animation
