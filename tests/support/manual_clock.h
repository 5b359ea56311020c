// A clock that moves only when the test says so: wall and steady time start at fixed points and
// one-shot timers fire, in order, as the test advances time.
#pragma once

#include "core/utilities/clock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmo::test {

class ManualClock final : public core::Clock {
public:
    explicit ManualClock(TimePoint wallStart = TimePoint(std::chrono::hours(24 * 365 * 56)))
        : _wallStart(wallStart) {}

    [[nodiscard]] TimePoint now() const override { return _wallStart + _elapsed; }
    [[nodiscard]] SteadyPoint steadyNow() const override { return SteadyPoint(_elapsed); }

    [[nodiscard]] std::unique_ptr<Timer> startTimer(
        std::chrono::milliseconds interval, std::function<void()> onTimeout) const override {
        auto entry = std::make_shared<Entry>(Entry{_elapsed + interval, std::move(onTimeout)});
        _entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves time forward, firing due timers in order (timers started meanwhile included).
    void advance(std::chrono::milliseconds by) {
        const auto until = _elapsed + by;
        while (true) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : _entries) {
                if (!entry->cancelled && !entry->fired && entry->due <= until &&
                    (!next || entry->due < next->due)) {
                    next = entry;
                }
            }
            if (!next) {
                break;
            }
            _elapsed = next->due;
            next->fired = true;
            const auto callback = next->onTimeout;
            callback();
        }
        _elapsed = until;
        std::erase_if(_entries, [](const auto& entry) { return entry->cancelled || entry->fired; });
    }

    // Timers started and neither fired nor cancelled.
    [[nodiscard]] int pending() const {
        return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [](const auto& e) {
            return !e->cancelled && !e->fired;
        }));
    }

private:
    struct Entry {
        std::chrono::microseconds due;
        std::function<void()> onTimeout;
        bool cancelled = false;
        bool fired = false;
    };
    class Handle final : public Timer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) {}
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        ~Handle() override { _entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> _entry;
    };

    TimePoint _wallStart;
    std::chrono::microseconds _elapsed{0};
    mutable std::vector<std::shared_ptr<Entry>> _entries;
};

}  // namespace velmo::test
