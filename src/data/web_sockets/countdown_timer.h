// One-shot timers of the reconnect countdown, behind a factory so tests can move time by hand.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::data {

// A pending one-shot timer; destroying it cancels it.
class CountdownTimer {
public:
    virtual ~CountdownTimer() = default;
};

using StartCountdownTimer = std::function<std::unique_ptr<CountdownTimer>(
    std::chrono::milliseconds interval, std::function<void()> onTimeout)>;

// Timers of the event loop.
[[nodiscard]] StartCountdownTimer systemCountdownTimer();

}  // namespace velmo::data
