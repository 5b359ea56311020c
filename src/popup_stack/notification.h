// The base of every notification the popup stack can hold; the stack reads nothing from it.
#pragma once

namespace velmo::popup_stack {

class Notification {
public:
    virtual ~Notification() = default;
};

}  // namespace velmo::popup_stack
