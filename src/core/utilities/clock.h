// Time as the program sees it: wall time (token lifetimes), steady time (how long since) and
// one-shot timers (countdowns). Injectable, so rules about time are tested without waiting.
#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::core {

class Clock {
public:
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
    using SteadyPoint = std::chrono::steady_clock::time_point;

    // A pending one-shot timer; destroying it cancels it.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~Clock() = default;
    [[nodiscard]] virtual TimePoint now() const = 0;
    [[nodiscard]] virtual SteadyPoint steadyNow() const = 0;
    // Calls `onTimeout` once, from the event loop, after `interval`.
    [[nodiscard]] virtual std::unique_ptr<Timer> startTimer(
        std::chrono::milliseconds interval, std::function<void()> onTimeout) const = 0;
};

// `at` as a date and time in UTC, to the millisecond.
[[nodiscard]] QDateTime utcDateTime(Clock::TimePoint at);

// The system's clocks and the event loop's timers.
class SystemClock : public Clock {
public:
    [[nodiscard]] TimePoint now() const override;
    [[nodiscard]] SteadyPoint steadyNow() const override;
    [[nodiscard]] std::unique_ptr<Timer> startTimer(std::chrono::milliseconds interval,
                                                    std::function<void()> onTimeout) const override;
};

}  // namespace velmo::core
