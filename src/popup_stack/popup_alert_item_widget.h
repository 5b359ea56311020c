// One card slot of the popup list. A live slot (with a uuid) can be pressed, which pauses its
// countdown, and swiped: left to right dismisses it, right to left springs back. Its height
// opens during the first 35 % of the slot animation and the card slides in during the rest.
#pragma once

#include "theme/metrics.h"
#include "ui_kit/animation/animation_controller.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace velmo::popup_stack {

class PopupNotificationStackBase;

class PopupAlertItemWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr int horizontalSpacing = theme::spacing::l;
    static constexpr int verticalSpacing = theme::spacing::s;
    // Share of a card's width beyond which a released swipe dismisses it.
    static constexpr double dismissThreshold = 0.4;

    // `columnLeft`/`columnWidth`: where the list's column lies inside this (wider) slot; the area
    // to the left of the column is room for a card swiped sideways.
    PopupAlertItemWidget(std::optional<QString> uuid, QWidget* card,
                         PopupNotificationStackBase* data, int columnLeft, int columnWidth,
                         QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& uuid() const { return _uuid; }
    [[nodiscard]] QWidget* card() const { return _card; }
    // Turns the slot into a leaving one: no uuid, a card without close control.
    void becomeLeaving(QWidget* card);

    [[nodiscard]] ui_kit::animation::AnimationController& animation() { return _animation; }
    [[nodiscard]] double heightFactor() const;
    // Horizontal offset of the card as a share of the column width (1 = fully to the right).
    [[nodiscard]] double slideOffset() const;
    [[nodiscard]] double swipeExtent() const { return _swipeExtent; }
    [[nodiscard]] bool isSwipeAnimating() const;
    // The height the slot takes in the list.
    [[nodiscard]] int slotHeight() const;
    // Where the card is drawn, in slot coordinates.
    [[nodiscard]] QRect cardRect() const;

    // Moves the card sideways as a drag would (tests and the mouse handlers).
    void dragTo(double extent);
    void release();

Q_SIGNALS:
    void geometryNeedsUpdate();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int cardHeight() const;
    void placeCard();
    void setSwipeExtent(double extent);
    void adoptCard(QWidget* card);

    std::optional<QString> _uuid;
    QPointer<QWidget> _card;
    QPointer<PopupNotificationStackBase> _data;
    int _columnLeft;
    int _columnWidth;
    ui_kit::animation::AnimationController _animation;
    QVariantAnimation _swipe;
    QVariantAnimation _resize;
    double _swipeExtent = 0.0;
    double _dismissResize = 0.0;
    bool _dismissing = false;
    std::optional<double> _pressX;
    bool _dragging = false;
};

}  // namespace velmo::popup_stack
