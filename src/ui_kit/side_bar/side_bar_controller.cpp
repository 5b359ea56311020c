/*
 * Keeps the selected index and the extended state of a side bar and lets widgets further down find
 * them. The controller turns the animation's value into a width and reports a new selection, while
 * the widget around it owns the animation and decides when it runs. Toggles, a new description
 * from outside and a narrowing window all end in the same step, which plays the animation forward
 * or back.
 */
#include "ui_kit/side_bar/side_bar_controller.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmo::ui_kit {

SideBarController& SideBarController::ofRequired(const QWidget* context) {
    // Starts at `context` itself and goes up through the parents, so the nearest controller wins
    // when several are nested.
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* owner = qobject_cast<const SideBarControllerWidget*>(widget)) {
            return const_cast<SideBarControllerWidget*>(owner)->controller();
        }
    }
    throw std::logic_error("No side bar controller above this widget");
}

SideBarController::SideBarController(animation::AnimationController* animationController,
                                     std::function<void()> onToggleExtended,
                                     std::function<void(int)> onSelectIndex, QObject* parent)
    : QObject(parent),
      _animationController(animationController),
      _onToggleExtended(std::move(onToggleExtended)),
      _onSelectIndex(std::move(onSelectIndex)) {}

double SideBarController::sizeAnimation() const {
    // Without an animation the bar has its collapsed width; a value of 0.5 gives the width halfway
    // between the two.
    const double t = _animationController ? _animationController->value() : 0.0;
    return collapsedWidth + (expandedWidth - collapsedWidth) * t;
}

void SideBarController::setSelectedIndex(int index) {
    if (index == _selectedIndex) {
        return;
    }
    // Stored before the signal, and signalled only on a real change, so a slot that sets the same
    // index again ends there.
    _selectedIndex = index;
    Q_EMIT selectedIndexChanged(index);
}

SideBarControllerWidget::SideBarControllerWidget(QWidget* child, int selectedIndex, bool isExtended,
                                                 std::function<void(bool)> onExtendedChanged,
                                                 QWidget* parent)
    : QWidget(parent),
      _isExtended(isExtended),
      _onExtendedChanged(std::move(onExtendedChanged)),
      _animationController(SideBarController::durationMs, isExtended ? 1.0 : 0.0, this),
      _controller(new SideBarController(
          &_animationController, [this] { onToggleExtended(); },
          [this](int index) { onSelectIndex(index); }, this)) {
    setObjectName(QStringLiteral("sideBarController"));
    _controller->setSelectedIndex(selectedIndex);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
}

SideBarControllerWidget::~SideBarControllerWidget() {
    if (_watchedWindow) {
        _watchedWindow->removeEventFilter(this);
    }
}

// Takes over state decided outside, so unlike `expandWith` it does not call `_onExtendedChanged`.
void SideBarControllerWidget::setDescription(int selectedIndex, bool isExtended) {
    _isExtended = isExtended;
    _controller->setSelectedIndex(selectedIndex);
    animateWith(_isExtended);
}

void SideBarControllerWidget::onToggleExtended() {
    expandWith(!_isExtended);
}

void SideBarControllerWidget::onSelectIndex(int index) {
    _controller->setSelectedIndex(index);
}

void SideBarControllerWidget::expandWith(bool value) {
    _isExtended = value;
    if (_onExtendedChanged) {
        _onExtendedChanged(value);
    }
    // Reads the member, not `value`: the callback may have called `setDescription` with another
    // state, and the latest one then decides the direction.
    animateWith(_isExtended);
}

void SideBarControllerWidget::animateWith(bool value) {
    if (value) {
        _animationController.forward();
    } else {
        _animationController.reverse();
    }
}

void SideBarControllerWidget::windowMetricsChanged(QSize devicePixels) {
    const double widest =
        std::max(SideBarController::collapsedWidth, SideBarController::expandedWidth);
    if (widest == 0.0) {
        return;
    }
    // With no baseline yet, this size only becomes one, and nothing collapses.
    if (!_lastSize) {
        _lastSize = devicePixels;
        return;
    }
    const int change = devicePixels.width() - _lastSize->width();
    // As the baseline stays, small steps add up: a window narrowed slowly is still noticed once
    // the total exceeds the tolerance.
    if (std::abs(change) <= narrowingTolerance) {
        return;  // the baseline stays
    }
    // Collapse when the window became narrower and is under ten times the expanded width.
    if (change < 0 && devicePixels.width() > 0 && widest / devicePixels.width() > 0.1 &&
        _isExtended) {
        expandWith(false);
    }
    // After a larger change in either direction the baseline is dropped, so the next resize only
    // records a new one.
    _lastSize.reset();
}

void SideBarControllerWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    // The widget may be shown in another window than before; the filter then moves along, so only
    // the current window is watched.
    if (top != _watchedWindow) {
        if (_watchedWindow) {
            _watchedWindow->removeEventFilter(this);
        }
        _watchedWindow = top;
        top->installEventFilter(this);
    }
}

bool SideBarControllerWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watchedWindow && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        const qreal ratio = _watchedWindow->devicePixelRatioF();
        // Logical sizes are turned into device pixels and rounded: 801 at a ratio of 1.25 is
        // 1001.25, so 1001.
        windowMetricsChanged(QSize(static_cast<int>(std::lround(resize->size().width() * ratio)),
                                   static_cast<int>(std::lround(resize->size().height() * ratio))));
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmo::ui_kit
