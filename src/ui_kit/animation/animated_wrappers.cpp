/*
 * Ties widgets to the value of an animation controller: a wrapper listens for value changes, maps
 * the value through its tween and repaints, moves or resizes. A missing or destroyed controller
 * counts as the value 0.0; an empty tween gives an invalid colour or the number 0.
 */
#include "ui_kit/animation/animated_wrappers.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velmo::ui_kit {

namespace {

// Without margins or spacing the child fills the box exactly. The layout makes the box the child's
// parent; a null child leaves the box empty.
void wrap(QWidget* box, QWidget* child) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
    }
}

}  // namespace

AnimatedColor::AnimatedColor(animation::AnimationController* animation, Tween<QColor> color,
                             BoxDecoration decoration, QWidget* child, QWidget* parent)
    : QWidget(parent),
      _animation(animation),
      _color(std::move(color)),
      _decoration(std::move(decoration)) {
    wrap(this, child);
    if (animation) {
        connect(animation, &animation::AnimationController::valueChanged, this,
                [this] { update(); });
    }
}

QColor AnimatedColor::currentColor() const {
    return _color ? _color(_animation ? _animation->value() : 0.0) : QColor();
}

void AnimatedColor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBoxDecoration(painter, rect(), _decoration, currentColor());
}

// The child is also the parent of this object, so the two are destroyed together.
AnimatedPosition::AnimatedPosition(animation::AnimationController* animation, Tween<double> value,
                                   Position position, QWidget* child)
    : QObject(child),
      _animation(animation),
      _value(std::move(value)),
      _position(position),
      _child(child) {
    if (animation) {
        connect(animation, &animation::AnimationController::valueChanged, this,
                &AnimatedPosition::apply);
    }
    // Places the child at once, without waiting for the first tick.
    apply();
}

void AnimatedPosition::setPosition(Position position) {
    _position = position;
    apply();
}

void AnimatedPosition::apply() {
    if (!_child) {
        return;
    }
    const double shift = _value ? _value(_animation ? _animation->value() : 0.0) : 0.0;
    const double left = _position.left.value_or(0.0) + shift;
    // Without a top the child keeps its present height in the parent. With left 10 and a shift of
    // 2.5, the sum 12.5 rounds to 13.
    const double top = _position.top.value_or(_child->y());
    _child->move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

AnimatedWidth::AnimatedWidth(animation::AnimationController* animation, Tween<double> width,
                             QWidget* child, QWidget* parent)
    : QWidget(parent), _animation(animation), _width(std::move(width)) {
    wrap(this, child);
    if (animation) {
        connect(animation, &animation::AnimationController::valueChanged, this,
                &AnimatedWidth::apply);
    }
    // Sets the starting width, as no value change may have come yet.
    apply();
}

void AnimatedWidth::apply() {
    const double width = _width ? _width(_animation ? _animation->value() : 0.0) : 0.0;
    setFixedWidth(static_cast<int>(std::lround(width)));
}

}  // namespace velmo::ui_kit
