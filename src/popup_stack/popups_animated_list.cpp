/*
 * Keeps the popup cards in a top-to-bottom list and turns insertions and removals into animated
 * slot widgets. A card built by the stack is wrapped in a slot and animated in; on removal it
 * stays in the list until its animation has run back, unless the removal is instant. Callers
 * therefore give indexes among the live slots, which are translated into list positions first.
 * Changes to the list, its size or a slot's geometry lead to a relayout, which places the slots
 * and renews the mask.
 */
#include "popup_stack/popups_animated_list.h"

#include "popup_stack/popup_alert_item_widget.h"
#include "popup_stack/popup_notification_stack.h"

#include <QRegion>

namespace velmo::popup_stack {

PopupsAnimatedList::PopupsAnimatedList(PopupNotificationStackBase* stack, QWidget* parent)
    : QWidget(parent), _stack(stack) {
    setObjectName(QStringLiteral("popupList"));
    setAttribute(Qt::WA_NoSystemBackground);
}

QList<PopupAlertItemWidget*> PopupsAnimatedList::slots() const {
    QList<PopupAlertItemWidget*> result;
    for (const auto& slot : _slots) {
        if (slot) {
            result.append(slot);
        }
    }
    return result;
}

// Live means the slot still has a uuid. With slots live, leaving, live, index 1 gives position 2,
// while index 2 gives 3, the list's size: insertSlot then appends, and removeSlot returns without
// a change.
int PopupsAnimatedList::positionOfLiveIndex(int index) const {
    int live = 0;
    for (int i = 0; i < _slots.size(); ++i) {
        if (_slots[i] && _slots[i]->uuid()) {
            if (live == index) {
                return i;
            }
            ++live;
        }
    }
    return static_cast<int>(_slots.size());
}

void PopupsAnimatedList::insertSlot(int index, const AnimatedListItemModel& item, int durationMs) {
    QWidget* card = _stack->buildCard(item.notification, item.uuid);
    auto* slot = new PopupAlertItemWidget(item.uuid, card, _stack, width, width, this);
    connect(slot, &PopupAlertItemWidget::geometryNeedsUpdate, this, &PopupsAnimatedList::relayout);
    _slots.insert(positionOfLiveIndex(index), slot);
    slot->show();
    if (durationMs > 0) {
        slot->animation().animateTo(1.0, durationMs);
    } else {
        slot->animation().setValue(1.0);
    }
    relayout();
}

void PopupsAnimatedList::removeSlot(int index, std::shared_ptr<const Notification> notification,
                                    bool isInstantRemoval) {
    const int position = positionOfLiveIndex(index);
    if (position >= _slots.size()) {
        return;
    }
    QPointer<PopupAlertItemWidget> slot = _slots[position];
    if (!slot) {
        _slots.removeAt(position);
        return;
    }
    if (isInstantRemoval) {
        _slots.removeAt(position);
        slot->hide();
        slot->deleteLater();
        relayout();
        return;
    }
    slot->becomeLeaving(_stack->buildCard(std::move(notification), std::nullopt));
    // Runs back from where it stands, so a card still arriving leaves smoothly.
    slot->animation().reverse([this, slot] {
        // Found by pointer, not by the earlier position, which other insertions and removals may
        // have shifted while the animation ran.
        _slots.removeAll(slot);
        if (slot) {
            slot->hide();
            slot->deleteLater();
        }
        relayout();
    });
    relayout();
}

void PopupsAnimatedList::relayout() {
    int y = padding;
    QRegion mask;
    for (const auto& slot : std::as_const(_slots)) {
        if (!slot) {
            continue;
        }
        const int height = slot->slotHeight();
        // The qualified call is needed because this class's own width constant hides
        // QWidget::width().
        slot->setGeometry(0, y, QWidget::width(), height);
        // Cards are cut at the list's top and bottom only.
        mask += slot->cardRect().translated(0, y).intersected(rect());
        y += height;
    }
    // An empty mask would mean no mask at all: with nothing to show the list steps aside.
    setVisible(!mask.isEmpty());
    if (!mask.isEmpty()) {
        setMask(mask);
    }
    update();
}

void PopupsAnimatedList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

}  // namespace velmo::popup_stack
