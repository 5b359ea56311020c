#include "ui_kit/gesture_area/gesture_area.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "ui_kit/accessibility/accessibility.h"
#include "ui_kit/animation/curves.h"
#include "ui_kit/gesture_area/gesture_opacity.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmo::ui_kit {

namespace {

QColor lerp(const QColor& a, const QColor& b, double t) {
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())),
                            static_cast<float>(mix(a.greenF(), b.greenF())),
                            static_cast<float>(mix(a.blueF(), b.blueF())),
                            static_cast<float>(mix(a.alphaF(), b.alphaF())));
}

std::optional<QColor> lerp(const std::optional<QColor>& a, const std::optional<QColor>& b,
                           double t) {
    if (!a && !b) {
        return std::nullopt;
    }
    return lerp(a.value_or(QColor(Qt::transparent)), b.value_or(QColor(Qt::transparent)), t);
}

QEasingCurve towardsAction() {
    return animation::easing(&animation::emphasizedEaseInOut);
}
QEasingCurve backToRest() {
    return animation::easing(&animation::easeOutCubic);
}

}  // namespace

GestureArea::GestureArea(QWidget* child, HoverConfiguration hoverConfig, TapConfiguration tapConfig,
                         BoxDecoration decoration, QMargins insets, QWidget* parent)
    : QWidget(parent),
      _layout(new QVBoxLayout(this)),
      _hoverConfig(std::move(hoverConfig)),
      _tapConfig(std::move(tapConfig)),
      _decoration(decoration),
      _insets(insets),
      _fade(0, 0.0, this),
      _color(0, 0.0, this) {
    accessibility::install();
    _layout->setSpacing(0);
    applyMargins();
    connect(&_fade, &animation::AnimationController::valueChanged, this,
            [this] { applyOpacity(); });
    connect(&_color, &animation::AnimationController::valueChanged, this, [this] { update(); });
    setChild(child);
    applyInteractivity();
    setOpacityTween();
    setColorTween();
}

void GestureArea::setChild(QWidget* child) {
    if (_child == child) {
        return;
    }
    if (_child) {
        _child->setGraphicsEffect(nullptr);
        _child->deleteLater();
        _child->hide();
    }
    _child = child;
    _opacityEffect = nullptr;
    if (!child) {
        return;
    }
    _layout->addWidget(child);
    // The area claims every pointer event over its whole rectangle, content included.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    _opacityEffect = new QGraphicsOpacityEffect(child);
    child->setGraphicsEffect(_opacityEffect);
    applyOpacity();
}

void GestureArea::setHoverConfiguration(HoverConfiguration config) {
    const bool opacityChanged = config.opacity != _hoverConfig.opacity;
    const bool colorChanged = config.hoverColor != _hoverConfig.hoverColor;
    _hoverConfig = std::move(config);
    applyInteractivity();
    if (opacityChanged) {
        setOpacityTween();
    }
    if (colorChanged) {
        setColorTween();
    }
}

void GestureArea::setTapConfiguration(TapConfiguration config) {
    const bool opacityChanged = config.opacity != _tapConfig.opacity;
    _tapConfig = std::move(config);
    applyInteractivity();
    if (opacityChanged) {
        setOpacityTween();
    }
}

void GestureArea::setDecoration(BoxDecoration decoration) {
    const bool colorChanged = decoration.color != _decoration.color;
    _decoration = decoration;
    applyMargins();
    if (colorChanged) {
        setColorTween();
    }
    update();
}

void GestureArea::setInsets(QMargins insets) {
    _insets = insets;
    applyMargins();
}

double GestureArea::contentOpacity() const {
    return gesture::shownOpacity(_opacityEnd, _fade.value());
}

std::optional<QColor> GestureArea::backgroundColor() const {
    return lerp(_colorBegin, _colorEnd, animation::decelerate(_color.value()));
}

QRect GestureArea::decorationRect() const {
    const int reach = _decoration.shadow ? static_cast<int>(_decoration.shadow->extent()) : 0;
    return rect().adjusted(reach, reach, -reach, -reach);
}

void GestureArea::setAccessibleRole(QAccessible::Role role) {
    _role = role;
}

void GestureArea::setChecked(std::optional<bool> checked) {
    if (checked == _checked) {
        return;
    }
    _checked = checked;
    QAccessible::State changed;
    changed.checkable = true;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    accessibility::send(event);
}

void GestureArea::setPopupOpen(std::optional<bool> open) {
    if (open == _popupOpen) {
        return;
    }
    _popupOpen = open;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    accessibility::send(event);
}

void GestureArea::activate() {
    if (!isInteractionDisabled()) {
        onTap();  // may delete this area; nothing may follow
    }
}

bool GestureArea::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !_showsFocus) {
            // Tab on the only stop keeps the focus here: the ring shows all the same.
            _showsFocus = true;
            update();
        }
    }
    return QWidget::event(event);
}

void GestureArea::paintEvent(QPaintEvent*) {
    const auto fill = backgroundColor();
    const bool ring = showsFocusRing();
    if (!fill && !_decoration.borderColor && !_decoration.shadow && !ring) {
        return;
    }
    QPainter painter(this);
    paintBoxDecoration(painter, decorationRect(), _decoration, fill);
    if (ring) {
        paintFocusRing(painter, fill);
    }
}

void GestureArea::paintFocusRing(QPainter& painter, const std::optional<QColor>& fill) const {
    // A keyboard user sees where the focus is: a 2-wide ring in the accent colour just inside the
    // area's shape, or, on an area filled with the accent, a white one a little further in.
    const auto& colors = theme::colors();
    const bool onAccent = fill && fill->rgb() == colors.accent().rgb() && fill->alpha() > 0;
    const double inset = onAccent ? 3.0 : 1.0;
    const QRectF box = QRectF(decorationRect()).adjusted(inset, inset, -inset, -inset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(onAccent ? colors.primary() : colors.accent(), 2.0));
    painter.setBrush(Qt::NoBrush);
    if (_decoration.shape == BoxShape::circle) {
        painter.drawEllipse(box);
    } else {
        // Sharp-cornered rows (side bar, menu) get rounded corners of their own.
        const double radius =
            _decoration.radius > 0.0 ? std::max(0.0, _decoration.radius - inset) : 6.0;
        painter.drawRoundedRect(box, radius, radius);
    }
    painter.restore();
}

void GestureArea::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            _showsFocus = true;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;  // the focus comes back to where it was, ring and all
        default:
            _showsFocus = false;
            break;
    }
    update();
}

void GestureArea::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void GestureArea::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    onEnter();
}

void GestureArea::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    onExit();
}

void GestureArea::mousePressEvent(QMouseEvent* event) {
    if (isInteractionDisabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    handleTapDown();
}

void GestureArea::mouseReleaseEvent(QMouseEvent* event) {
    if (isInteractionDisabled() || event->button() != Qt::LeftButton || !_isPressed) {
        event->ignore();
        return;
    }
    event->accept();
    const bool inside = rect().contains(event->position().toPoint());
    handleTapUp();
    if (inside) {
        onTap();  // may delete this area; nothing may follow
    }
}

void GestureArea::keyPressEvent(QKeyEvent* event) {
    const bool activates = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                           event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (isInteractionDisabled() || !activates || !plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    onTap();  // may delete this area; nothing may follow
}

void GestureArea::onEnter() {
    if (isInteractionDisabled()) {
        return;
    }
    if (!_isHovered) {
        _isHovered = true;
        animateHover();
    }
    if (_hoverConfig.onEnter) {
        _hoverConfig.onEnter();
    }
}

void GestureArea::onExit() {
    if (isInteractionDisabled()) {
        return;
    }
    if (_isHovered) {
        _isHovered = false;
        animateHover();
    }
    if (_hoverConfig.onExit) {
        _hoverConfig.onExit();
    }
}

void GestureArea::handleTapDown() {
    if (!_isPressed) {
        _isPressed = true;
        animateTap();
    }
}

void GestureArea::handleTapUp() {
    if (_isPressed) {
        _isPressed = false;
        animateTap();
    }
}

void GestureArea::onTap() const {
    if (auto action = _tapConfig.onTap) {
        action();
    }
}

void GestureArea::setOpacityTween() {
    _opacityEnd = gesture::opacityTweenEnd(_tapConfig.opacity, _hoverConfig.opacity);
    applyOpacity();
    animateTap();
}

void GestureArea::setColorTween() {
    _colorBegin = _decoration.color;
    _colorEnd = _hoverConfig.hoverColor ? _hoverConfig.hoverColor : _decoration.color;
    update();
    animateHover();
}

void GestureArea::animateHover() {
    switch (_hoverConfig.effect) {
        case HoverEffect::custom:
            return;
        case HoverEffect::color:
            if (_color.isAnimating()) {
                return;  // the running animation re-checks when it ends
            }
            animateHoverColor();
            return;
        case HoverEffect::fade:
            if (_fade.isAnimating() && _isPressed) {
                return;
            }
            animateHoverFade();
            return;
        case HoverEffect::fadeAndColor:
            animateHoverFade();
            animateHoverColor();
            return;
    }
}

void GestureArea::animateHoverFade() {
    const bool remembered = _isHovered;
    QPointer<GestureArea> self(this);
    animateFade([self, remembered] {
        if (self && self->_isHovered != remembered) {
            self->animateHover();
        }
    });
}

void GestureArea::animateHoverColor() {
    const bool remembered = _isHovered;
    QPointer<GestureArea> self(this);
    animateColor([self, remembered] {
        if (self && self->_isHovered != remembered) {
            self->animateHover();
        }
    });
}

void GestureArea::animateTap() {
    if (isInteractionDisabled()) {
        return;
    }
    if (_fade.isAnimating() && !_isPressed) {
        return;  // a release during the press fade waits for it
    }
    const bool remembered = _isPressed;
    QPointer<GestureArea> self(this);
    animateFade([self, remembered] {
        if (self && self->_isPressed != remembered) {
            self->animateTap();
        }
    });
}

void GestureArea::animateFade(std::function<void()> onComplete) {
    const bool fadesOnHover = _hoverConfig.effect == HoverEffect::fade ||
                              _hoverConfig.effect == HoverEffect::fadeAndColor;
    if (_isPressed) {
        _fade.animateTo(gesture::tapTarget(_tapConfig.opacity, _hoverConfig.opacity),
                        theme::durations::towardsAction, towardsAction(), std::move(onComplete));
    } else if (_isHovered && fadesOnHover) {
        _fade.animateTo(gesture::hoverTarget(_tapConfig.opacity, _hoverConfig.opacity),
                        theme::durations::towardsAction, towardsAction(), std::move(onComplete));
    } else {
        _fade.animateTo(0.0, theme::durations::backToRest, backToRest(), std::move(onComplete));
    }
}

void GestureArea::animateColor(std::function<void()> onComplete) {
    if (_isHovered) {
        _color.animateTo(1.0, theme::durations::towardsAction, towardsAction(),
                         std::move(onComplete));
    } else {
        _color.animateTo(0.0, theme::durations::backToRest, backToRest(), std::move(onComplete));
    }
}

void GestureArea::applyInteractivity() {
    if (isInteractionDisabled()) {
        // No cursor of its own: whatever lies below shows through.
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
    } else {
        setCursor(_hoverConfig.cursor);
        setFocusPolicy(Qt::TabFocus);
    }
}

void GestureArea::applyMargins() {
    const int reach = _decoration.shadow ? static_cast<int>(_decoration.shadow->extent()) : 0;
    _layout->setContentsMargins(_insets + QMargins(reach, reach, reach, reach));
}

void GestureArea::applyOpacity() {
    if (!_opacityEffect) {
        return;
    }
    const double opacity = contentOpacity();
    // A disabled effect draws the content directly: no off-screen pass at rest.
    _opacityEffect->setEnabled(opacity < 1.0);
    _opacityEffect->setOpacity(opacity);
}

}  // namespace velmo::ui_kit
