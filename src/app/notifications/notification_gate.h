// When a desktop notification may be shown: never while the program's window is in front (the
// employee sees the same there), and at most one of a kind in five minutes, so a flapping
// connection does not flood the desktop.
#pragma once

#include "core/utilities/clock.h"
#include "data/local_notification/desktop_notifications.h"

#include <chrono>
#include <map>
#include <memory>

namespace velmo::app {

class NotificationGate final {
public:
    static constexpr std::chrono::minutes perKind{5};

    explicit NotificationGate(
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    // Whether a notification of `kind` may be shown now.
    [[nodiscard]] bool allows(data::NotificationKind kind, bool windowActive) const;
    // A notification of `kind` was shown now.
    void remember(data::NotificationKind kind);

private:
    std::shared_ptr<const core::Clock> _clock;
    std::map<data::NotificationKind, core::Clock::SteadyPoint> _lastShown;
};

}  // namespace velmo::app
