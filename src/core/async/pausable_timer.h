// A one-shot timer that counts only the time during which it runs: start begins or resumes the
// countdown, pause keeps the elapsed time, cancel ends it for good.
#pragma once

#include "core/utilities/clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::core {

class PausableTimer final : public QObject {
    Q_OBJECT

public:
    PausableTimer(std::chrono::milliseconds duration, std::function<void()> onExpired,
                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                  QObject* parent = nullptr);

    // Starts or resumes the countdown; does nothing while running, after expiry or cancel.
    void start();
    // Stops the countdown and keeps the time already run.
    void pause();
    // Ends the timer for good; it never fires afterwards.
    void cancel();

    [[nodiscard]] bool isActive() const { return _timer != nullptr; }
    [[nodiscard]] bool isExpired() const { return _expired; }
    [[nodiscard]] bool isCancelled() const { return _cancelled; }
    [[nodiscard]] std::chrono::milliseconds elapsed() const;
    [[nodiscard]] std::chrono::milliseconds duration() const { return _duration; }

private:
    void onTimeout();
    [[nodiscard]] std::chrono::milliseconds runningTime() const;

    std::chrono::milliseconds _duration;
    std::chrono::milliseconds _elapsedBeforeRun{0};
    std::function<void()> _onExpired;
    std::shared_ptr<const Clock> _clock;
    // The countdown while running.
    std::unique_ptr<Clock::Timer> _timer;
    Clock::SteadyPoint _runStart;
    bool _expired = false;
    bool _cancelled = false;
};

}  // namespace velmo::core
