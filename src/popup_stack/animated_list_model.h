// The list of live notifications, kept in step with the animated list that shows them: every
// insertion and removal goes through here so item i is always slot i of the list.
#pragma once

#include "popup_stack/notification.h"
#include "theme/metrics.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmo::popup_stack {

struct AnimatedListItemModel {
    QString uuid;
    std::shared_ptr<const Notification> notification;
};

// What the model asks of the list on screen.
class AnimatedListView {
public:
    virtual ~AnimatedListView() = default;
    virtual void insertSlot(int index, const AnimatedListItemModel& item, int durationMs) = 0;
    virtual void removeSlot(int index, std::shared_ptr<const Notification> notification,
                            bool isInstantRemoval) = 0;
};

class AnimatedListModel final {
public:
    static constexpr int duration = theme::durations::slide;

    explicit AnimatedListModel(AnimatedListView* listKey) : _listKey(listKey) {}

    // Puts the item on top; the slot opens with the insertion animation or, unanimated, at once.
    void insert(const AnimatedListItemModel& item, bool animated);
    std::shared_ptr<const Notification> removeUUID(const QString& uuid, bool isInstantRemoval);
    void removeAll();
    [[nodiscard]] std::optional<AnimatedListItemModel> where(const QString& uuid) const;

    [[nodiscard]] const AnimatedListItemModel& operator[](int index) const {
        return _items.at(static_cast<size_t>(index));
    }
    [[nodiscard]] bool isEmpty() const { return _items.empty(); }
    [[nodiscard]] int length() const { return static_cast<int>(_items.size()); }

private:
    AnimatedListView* _listKey;
    std::vector<AnimatedListItemModel> _items;  // index 0 is the newest
};

}  // namespace velmo::popup_stack
