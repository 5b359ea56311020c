#include "popup_stack/popup_alert_item_widget.h"

#include "popup_stack/popup_notification_stack.h"
#include "theme/metrics.h"
#include "ui_kit/animation/curves.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace velmo::popup_stack {

namespace {

constexpr double openShare = 0.35;  // of the slot animation spent opening the slot's height
constexpr int swipeMs = theme::durations::fade;
constexpr int resizeMs = theme::durations::slide;
constexpr double dragSlop = 4.0;

}  // namespace

PopupAlertItemWidget::PopupAlertItemWidget(std::optional<QString> uuid, QWidget* card,
                                           PopupNotificationStackBase* data, int columnLeft,
                                           int columnWidth, QWidget* parent)
    : QWidget(parent),
      _uuid(std::move(uuid)),
      _data(data),
      _columnLeft(columnLeft),
      _columnWidth(columnWidth),
      _animation(300, 0.0, this) {
    setObjectName(QStringLiteral("popupSlot"));
    _swipe.setParent(this);
    _swipe.setDuration(swipeMs);
    _swipe.setEasingCurve(ui_kit::animation::easing(&ui_kit::animation::decelerate));
    connect(&_swipe, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setSwipeExtent(value.toDouble()); });
    _resize.setParent(this);
    _resize.setDuration(resizeMs);
    _resize.setStartValue(0.0);
    _resize.setEndValue(1.0);
    connect(&_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _dismissResize = value.toDouble();
        placeCard();
        Q_EMIT geometryNeedsUpdate();
    });
    connect(&_animation, &ui_kit::animation::AnimationController::valueChanged, this, [this] {
        placeCard();
        Q_EMIT geometryNeedsUpdate();
    });
    adoptCard(card);
}

void PopupAlertItemWidget::adoptCard(QWidget* card) {
    if (_card) {
        _card->deleteLater();
        _card->hide();
    }
    _card = card;
    if (_card) {
        _card->setParent(this);
        _card->show();
    }
    placeCard();
}

void PopupAlertItemWidget::becomeLeaving(QWidget* card) {
    _uuid.reset();
    _swipe.stop();
    _pressX.reset();
    _dragging = false;
    adoptCard(card);
}

double PopupAlertItemWidget::heightFactor() const {
    const double opened = std::clamp(_animation.value() / openShare, 0.0, 1.0);
    // After an accepted swipe the slot closes, easing in over the last 60 % of that step.
    const double t = std::clamp((_dismissResize - 0.4) / 0.6, 0.0, 1.0);
    return opened * (1.0 - ui_kit::animation::cubicBezier(0.25, 0.1, 0.25, 1.0, t));
}

double PopupAlertItemWidget::slideOffset() const {
    const double a = _animation.value();
    if (a < openShare) {
        return 1.0;
    }
    return 1.0 - (a - openShare) / (1.0 - openShare);
}

bool PopupAlertItemWidget::isSwipeAnimating() const {
    return _swipe.state() == QAbstractAnimation::Running ||
           _resize.state() == QAbstractAnimation::Running;
}

int PopupAlertItemWidget::cardHeight() const {
    if (!_card) {
        return 0;
    }
    const int width = _columnWidth - 2 * horizontalSpacing;
    return _card->hasHeightForWidth() ? _card->heightForWidth(width) : _card->sizeHint().height();
}

int PopupAlertItemWidget::slotHeight() const {
    const int full = cardHeight() + 2 * verticalSpacing;
    return std::max(0, static_cast<int>(std::lround(full * heightFactor())));
}

QRect PopupAlertItemWidget::cardRect() const {
    const int full = cardHeight() + 2 * verticalSpacing;
    // Vertically centred in the slot and never clipped by it while the slot opens.
    const int top = (slotHeight() - full) / 2 + verticalSpacing;
    const double left =
        _columnLeft + horizontalSpacing + slideOffset() * _columnWidth + _swipeExtent;
    return QRect(static_cast<int>(std::lround(left)), top, _columnWidth - 2 * horizontalSpacing,
                 cardHeight());
}

void PopupAlertItemWidget::placeCard() {
    if (_card) {
        _card->setGeometry(cardRect());
    }
}

void PopupAlertItemWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

void PopupAlertItemWidget::setSwipeExtent(double extent) {
    const bool wasZero = _swipeExtent == 0.0;
    _swipeExtent = extent;
    placeCard();
    Q_EMIT geometryNeedsUpdate();
    if (!_uuid || !_data) {
        return;
    }
    // Any sideways progress holds the countdown; back at rest it runs again.
    if (extent != 0.0) {
        _data->pauseItemTimer(*_uuid);
    } else if (!wasZero) {
        _data->startItemTimer(*_uuid);
    }
}

void PopupAlertItemWidget::dragTo(double extent) {
    if (_dismissing) {
        return;
    }
    _swipe.stop();
    setSwipeExtent(extent);
}

void PopupAlertItemWidget::release() {
    if (!_uuid || !_data || _dismissing) {
        return;
    }
    const double width = _columnWidth;
    if (_swipeExtent > dismissThreshold * width) {
        // Accepted: finish the move off to the right, then leave without the slide-out.
        const QString uuid = *_uuid;
        QPointer<PopupNotificationStackBase> data = _data;
        _swipe.setStartValue(_swipeExtent);
        _swipe.setEndValue(width);
        disconnect(&_swipe, &QVariantAnimation::finished, nullptr, nullptr);
        connect(&_swipe, &QVariantAnimation::finished, this, [this, data, uuid] {
            // Then the emptied slot closes, and the card leaves without the slide-out.
            connect(&_resize, &QVariantAnimation::finished, this, [data, uuid] {
                if (data) {
                    data->removeItem(uuid, true);
                }
            });
            _resize.start();
        });
        _dismissing = true;
        _swipe.start();
        return;
    }
    if (_swipeExtent != 0.0) {
        // Refused (right to left) or not far enough: spring back.
        disconnect(&_swipe, &QVariantAnimation::finished, nullptr, nullptr);
        _swipe.setStartValue(_swipeExtent);
        _swipe.setEndValue(0.0);
        _swipe.start();
    }
}

void PopupAlertItemWidget::mousePressEvent(QMouseEvent* event) {
    // Only the card's drawn content takes presses, not the spacing around it.
    if (!_uuid || !_data || _dismissing || event->button() != Qt::LeftButton ||
        !cardRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    _pressX = event->position().x() - _swipeExtent;
    _dragging = false;
    _swipe.stop();
    _data->pauseItemTimer(*_uuid);
}

void PopupAlertItemWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressX || !_uuid) {
        event->ignore();
        return;
    }
    const double extent = event->position().x() - *_pressX;
    if (!_dragging && std::abs(extent) < dragSlop) {
        return;
    }
    _dragging = true;
    dragTo(extent);
}

void PopupAlertItemWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressX || !_uuid || !_data) {
        event->ignore();
        return;
    }
    _pressX.reset();
    const QString uuid = *_uuid;
    _data->startItemTimer(uuid);
    if (_dragging) {
        _dragging = false;
        release();
    }
}

}  // namespace velmo::popup_stack
