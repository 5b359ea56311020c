#include "popup_stack/animated_list_model.h"

#include <algorithm>

namespace velmo::popup_stack {

void AnimatedListModel::insert(const AnimatedListItemModel& item, bool animated) {
    _items.insert(_items.begin(), item);
    if (_listKey) {
        _listKey->insertSlot(0, item, animated ? duration : 0);
    }
}

std::shared_ptr<const Notification> AnimatedListModel::removeUUID(const QString& uuid,
                                                                  bool isInstantRemoval) {
    const auto found = std::ranges::find(_items, uuid, &AnimatedListItemModel::uuid);
    if (found == _items.end()) {
        return nullptr;
    }
    const int index = static_cast<int>(found - _items.begin());
    auto notification = found->notification;
    _items.erase(found);
    if (_listKey) {
        _listKey->removeSlot(index, notification, isInstantRemoval);
    }
    return notification;
}

void AnimatedListModel::removeAll() {
    for (const auto& item : _items) {
        if (_listKey) {
            _listKey->removeSlot(0, item.notification, false);
        }
    }
    _items.clear();
}

std::optional<AnimatedListItemModel> AnimatedListModel::where(const QString& uuid) const {
    const auto found = std::ranges::find(_items, uuid, &AnimatedListItemModel::uuid);
    if (found == _items.end()) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace velmo::popup_stack
