#include "core/utilities/clock.h"

#include <QTimer>

namespace velmo::core {

namespace {

class EventLoopTimer final : public Clock::Timer {
public:
    EventLoopTimer(std::chrono::milliseconds interval, std::function<void()> onTimeout)
        : _timer(new QTimer()) {
        _timer->setSingleShot(true);
        QObject::connect(_timer, &QTimer::timeout, _timer, std::move(onTimeout));
        _timer->start(interval);
    }
    EventLoopTimer(const EventLoopTimer&) = delete;
    EventLoopTimer& operator=(const EventLoopTimer&) = delete;
    // The timer may be dropped from inside its own timeout, so it goes later.
    ~EventLoopTimer() override {
        _timer->stop();
        _timer->disconnect();
        _timer->deleteLater();
    }

private:
    QTimer* _timer;
};

}  // namespace

QDateTime utcDateTime(Clock::TimePoint at) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(at.time_since_epoch());
    // Qt::UTC, not a UTC time zone: written in ISO form it ends in "Z", as the logs do.
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

Clock::TimePoint SystemClock::now() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

Clock::SteadyPoint SystemClock::steadyNow() const {
    return std::chrono::steady_clock::now();
}

std::unique_ptr<Clock::Timer> SystemClock::startTimer(std::chrono::milliseconds interval,
                                                      std::function<void()> onTimeout) const {
    return std::make_unique<EventLoopTimer>(interval, std::move(onTimeout));
}

}  // namespace velmo::core
