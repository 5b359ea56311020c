/*
 * Turns connectivity readings into true or false for its listeners and drops an early first
 * "none".
 */
#include "rpc/connectivity_watcher.h"

namespace velmo::rpc {

ConnectivityWatcher::ConnectivityWatcher(const core::Stream<core::ConnectivityReading>& changes,
                                         std::shared_ptr<const core::Clock> clock)
    : _clock(std::move(clock)), _createdAt(_clock->steadyNow()) {
    _subscription =
        changes.listen([this](const core::ConnectivityReading& reading) { onChange(reading); });
}

void ConnectivityWatcher::onChange(core::ConnectivityReading reading) {
    const bool first = !_firstChangeSeen;
    // Set even when the reading is dropped below, so a second "none" within the grace period is
    // passed on.
    _firstChangeSeen = true;
    const bool hasNetwork = reading != core::ConnectivityReading::none;
    if (first && !hasNetwork && _clock->steadyNow() - _createdAt < firstNoneGrace) {
        return;
    }
    _changes.add(hasNetwork);
}

}  // namespace velmo::rpc
