// The one interactive surface of the UI kit: every clickable element is a GestureArea around its
// content. It fades the content while hovered or pressed and animates its background colour on
// hover; without an action it is inert (no feedback, no cursor, no callbacks). With an action it
// is also a keyboard control: Tab reaches it (a ring in the accent colour shows where the focus
// is), Enter or Space runs the action, and a screen reader sees it in the role it is given.
#pragma once

#include "ui_kit/animation/animation_controller.h"
#include "ui_kit/painting/box_decoration.h"

#include <QAccessible>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QPainter;
class QVBoxLayout;

namespace velmo::ui_kit {

enum class HoverEffect { fade, color, fadeAndColor, custom };

struct HoverConfiguration {
    HoverEffect effect = HoverEffect::fade;
    // Background while hovered (color effects); absent means the decoration's own colour.
    std::optional<QColor> hoverColor;
    // Hover opacity; absent means 1.3 × the tap opacity.
    std::optional<double> opacity;
    Qt::CursorShape cursor = Qt::PointingHandCursor;
    std::function<void()> onEnter;
    std::function<void()> onExit;
};

struct TapConfiguration {
    // Content opacity while pressed.
    double opacity = 0.5;
    // The action; without one the whole area is inert.
    std::function<void()> onTap;
};

class GestureArea : public QWidget {
    Q_OBJECT

public:
    GestureArea(QWidget* child, HoverConfiguration hoverConfig, TapConfiguration tapConfig,
                BoxDecoration decoration = {}, QMargins insets = {}, QWidget* parent = nullptr);

    // Replaces the content (the old one is deleted).
    void setChild(QWidget* child);
    [[nodiscard]] QWidget* child() const { return _child; }

    // A new description from the owner: tweens are recomputed only when their inputs change.
    void setHoverConfiguration(HoverConfiguration config);
    void setTapConfiguration(TapConfiguration config);
    void setDecoration(BoxDecoration decoration);
    void setInsets(QMargins insets);

    [[nodiscard]] const HoverConfiguration& hoverConfiguration() const { return _hoverConfig; }
    [[nodiscard]] const TapConfiguration& tapConfiguration() const { return _tapConfig; }
    [[nodiscard]] const BoxDecoration& decoration() const { return _decoration; }
    [[nodiscard]] bool isInteractionDisabled() const { return !_tapConfig.onTap; }

    // What assistive technology is told this area is: a push button unless set otherwise (a
    // link for a text link, a menu item for a menu entry).
    void setAccessibleRole(QAccessible::Role role);
    [[nodiscard]] QAccessible::Role accessibleRole() const { return _role; }
    // A check item's tick; absent for an area that is no check item.
    void setChecked(std::optional<bool> checked);
    [[nodiscard]] std::optional<bool> checked() const { return _checked; }
    // Whether the pop-up this area opens is open; absent for an area that opens none.
    void setPopupOpen(std::optional<bool> open);
    [[nodiscard]] std::optional<bool> popupOpen() const { return _popupOpen; }
    // Runs the action as a tap does (the keyboard and assistive technology use it). It may
    // delete this area.
    void activate();
    // Whether the focus ring shows: the area has the focus and got it from the keyboard.
    [[nodiscard]] bool showsFocusRing() const { return _showsFocus && hasFocus(); }

    [[nodiscard]] bool isHovered() const { return _isHovered; }
    [[nodiscard]] bool isPressed() const { return _isPressed; }
    [[nodiscard]] double fadeValue() const { return _fade.value(); }
    [[nodiscard]] double colorValue() const { return _color.value(); }
    [[nodiscard]] bool isAnimating() const { return _fade.isAnimating() || _color.isAnimating(); }
    // The content opacity and background colour shown now.
    [[nodiscard]] double contentOpacity() const;
    [[nodiscard]] std::optional<QColor> backgroundColor() const;
    // The rectangle in which the decoration is painted (the widget less the shadow's reach).
    [[nodiscard]] QRect decorationRect() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onEnter();
    void onExit();
    void handleTapDown();
    void handleTapUp();
    void onTap() const;
    void paintFocusRing(QPainter& painter, const std::optional<QColor>& fill) const;

    void setOpacityTween();
    void setColorTween();
    void animateHover();
    void animateHoverFade();
    void animateHoverColor();
    void animateTap();
    void animateFade(std::function<void()> onComplete);
    void animateColor(std::function<void()> onComplete);
    void applyInteractivity();
    void applyMargins();
    void applyOpacity();

    QPointer<QWidget> _child;
    QVBoxLayout* _layout;
    QGraphicsOpacityEffect* _opacityEffect = nullptr;
    HoverConfiguration _hoverConfig;
    TapConfiguration _tapConfig;
    BoxDecoration _decoration;
    QMargins _insets;

    animation::AnimationController _fade;
    animation::AnimationController _color;
    double _opacityEnd = 1.0;
    std::optional<QColor> _colorBegin;
    std::optional<QColor> _colorEnd;
    bool _isHovered = false;
    bool _isPressed = false;
    bool _showsFocus = false;  // reached by keyboard
    QAccessible::Role _role = QAccessible::Button;
    std::optional<bool> _checked;
    std::optional<bool> _popupOpen;
};

}  // namespace velmo::ui_kit
