#include "app/notifications/notification_gate.h"

namespace velmo::app {

NotificationGate::NotificationGate(std::shared_ptr<const core::Clock> clock)
    : _clock(std::move(clock)) {}

bool NotificationGate::allows(data::NotificationKind kind, bool windowActive) const {
    if (windowActive) {
        return false;
    }
    const auto last = _lastShown.find(kind);
    return last == _lastShown.end() || _clock->steadyNow() - last->second >= perKind;
}

void NotificationGate::remember(data::NotificationKind kind) {
    _lastShown[kind] = _clock->steadyNow();
}

}  // namespace velmo::app
