// A one-shot timer that counts only the time during which it runs: start begins or resumes the
// countdown, pause keeps the elapsed time, cancel ends it for good.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace velmo::core {

class PausableTimer final : public QObject {
    Q_OBJECT

public:
    PausableTimer(std::chrono::milliseconds duration, std::function<void()> onExpired,
                  QObject* parent = nullptr);

    // Starts or resumes the countdown; does nothing while running, after expiry or cancel.
    void start();
    // Stops the countdown and keeps the time already run.
    void pause();
    // Ends the timer for good; it never fires afterwards.
    void cancel();

    [[nodiscard]] bool isActive() const { return _timer.isActive(); }
    [[nodiscard]] bool isExpired() const { return _expired; }
    [[nodiscard]] bool isCancelled() const { return _cancelled; }
    [[nodiscard]] std::chrono::milliseconds elapsed() const;
    [[nodiscard]] std::chrono::milliseconds duration() const { return _duration; }

private:
    void onTimeout();

    std::chrono::milliseconds _duration;
    std::chrono::milliseconds _elapsedBeforeRun{0};
    std::function<void()> _onExpired;
    QTimer _timer;
    QElapsedTimer _runClock;
    bool _expired = false;
    bool _cancelled = false;
};

}  // namespace velmo::core
