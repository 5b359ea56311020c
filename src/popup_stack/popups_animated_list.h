// The list of card slots: 350 wide, 8 of space above and below the cards. It reaches one column
// width further to the left than the panel so a card swiped sideways stays visible there; a mask
// keeps clicks on that extra room (and between cards) going to the page beneath.
#pragma once

#include "popup_stack/animated_list_model.h"
#include "theme/metrics.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmo::popup_stack {

class PopupAlertItemWidget;
class PopupNotificationStackBase;

class PopupsAnimatedList final : public QWidget, public AnimatedListView {
    Q_OBJECT

public:
    static constexpr int width = theme::sizes::popupWidth;
    static constexpr int padding = theme::spacing::s;

    explicit PopupsAnimatedList(PopupNotificationStackBase* stack, QWidget* parent = nullptr);

    void insertSlot(int index, const AnimatedListItemModel& item, int durationMs) override;
    void removeSlot(int index, std::shared_ptr<const Notification> notification,
                    bool isInstantRemoval) override;

    // Every slot, leaving ones included, top to bottom.
    [[nodiscard]] QList<PopupAlertItemWidget*> slots() const;
    // Lays the slots out from the top and updates the mask.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int positionOfLiveIndex(int index) const;

    PopupNotificationStackBase* _stack;
    QList<QPointer<PopupAlertItemWidget>> _slots;
};

}  // namespace velmo::popup_stack
