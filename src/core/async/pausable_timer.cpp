#include "core/async/pausable_timer.h"

#include <algorithm>

namespace velmo::core {

using std::chrono::milliseconds;

PausableTimer::PausableTimer(milliseconds duration, std::function<void()> onExpired,
                             QObject* parent)
    : QObject(parent), _duration(duration), _onExpired(std::move(onExpired)) {
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &PausableTimer::onTimeout);
}

void PausableTimer::start() {
    if (_timer.isActive() || _expired || _cancelled) {
        return;
    }
    _runClock.start();
    _timer.start(std::max(milliseconds{0}, _duration - _elapsedBeforeRun));
}

void PausableTimer::pause() {
    if (!_timer.isActive()) {
        return;
    }
    _timer.stop();
    _elapsedBeforeRun += milliseconds{_runClock.elapsed()};
}

void PausableTimer::cancel() {
    _timer.stop();
    _cancelled = true;
}

milliseconds PausableTimer::elapsed() const {
    auto total = _elapsedBeforeRun;
    if (_timer.isActive()) {
        total += milliseconds{_runClock.elapsed()};
    }
    return std::min(total, _duration);
}

void PausableTimer::onTimeout() {
    _elapsedBeforeRun = _duration;
    _expired = true;
    if (_onExpired) {
        _onExpired();
    }
}

}  // namespace velmo::core
