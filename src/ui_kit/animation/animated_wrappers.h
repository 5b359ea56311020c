// Views that follow an animation owned by their caller: each redraws or re-places itself on
// every tick and never stops or owns the animation.
#pragma once

#include "ui_kit/animation/animation_controller.h"
#include "ui_kit/painting/box_decoration.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmo::ui_kit {

// The animation's present value mapped to what the wrapper needs (a tween).
template <class V>
using Tween = std::function<V(double controllerValue)>;

// Paints the decoration with its colour replaced by the animated colour, behind the child.
class AnimatedColor final : public QWidget {
    Q_OBJECT

public:
    AnimatedColor(animation::AnimationController* animation, Tween<QColor> color,
                  BoxDecoration decoration, QWidget* child, QWidget* parent = nullptr);

    [[nodiscard]] QColor currentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<animation::AnimationController> _animation;
    Tween<QColor> _color;
    BoxDecoration _decoration;
};

struct Position {
    std::optional<double> left;
    std::optional<double> top;
};

// Places the child in its parent at left = position.left (or 0) + the animated value and
// top = position.top; it moves along the horizontal axis only.
class AnimatedPosition final : public QObject {
    Q_OBJECT

public:
    AnimatedPosition(animation::AnimationController* animation, Tween<double> value,
                     Position position, QWidget* child);

    void setPosition(Position position);
    void apply();

private:
    QPointer<animation::AnimationController> _animation;
    Tween<double> _value;
    Position _position;
    QPointer<QWidget> _child;
};

// A box whose width is the animated value, around the child.
class AnimatedWidth final : public QWidget {
    Q_OBJECT

public:
    AnimatedWidth(animation::AnimationController* animation, Tween<double> width, QWidget* child,
                  QWidget* parent = nullptr);

private:
    void apply();

    QPointer<animation::AnimationController> _animation;
    Tween<double> _width;
};

}  // namespace velmo::ui_kit
