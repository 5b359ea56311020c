/*
 * Counts one duration across several runs: each run asks the clock for a timer of the remaining
 * time, and pausing adds that run's length to a running sum. A live _timer marks a run in
 * progress, while expiry or cancelling blocks further starts.
 */
#include "core/async/pausable_timer.h"

#include <algorithm>

namespace velmo::core {

using std::chrono::milliseconds;

PausableTimer::PausableTimer(milliseconds duration, std::function<void()> onExpired,
                             std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent),
      _duration(duration),
      _onExpired(std::move(onExpired)),
      _clock(std::move(clock)) {}

void PausableTimer::start() {
    if (_timer || _expired || _cancelled) {
        return;
    }
    _runStart = _clock->steadyNow();
    // If a 10 s countdown ran 4 s before a pause, this asks for 6 s. A pause that comes late can
    // push the sum past the duration, and the clamp then gives 0.
    _timer = _clock->startTimer(std::max(milliseconds{0}, _duration - _elapsedBeforeRun),
                                [this] { onTimeout(); });
}

void PausableTimer::pause() {
    if (!_timer) {
        return;
    }
    _elapsedBeforeRun += runningTime();
    _timer.reset();
}

void PausableTimer::cancel() {
    _timer.reset();
    _cancelled = true;
}

milliseconds PausableTimer::elapsed() const {
    auto total = _elapsedBeforeRun;
    if (_timer) {
        total += runningTime();
    }
    return std::min(total, _duration);
}

milliseconds PausableTimer::runningTime() const {
    return std::chrono::duration_cast<milliseconds>(_clock->steadyNow() - _runStart);
}

void PausableTimer::onTimeout() {
    // A clock's timer may be dropped from inside its own timeout.
    _timer.reset();
    // The state is settled before the callback runs, so the callback sees an expired timer and a
    // start() from inside it does nothing.
    _elapsedBeforeRun = _duration;
    _expired = true;
    if (_onExpired) {
        _onExpired();
    }
}

}  // namespace velmo::core
