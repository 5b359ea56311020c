#include "rpc/connectivity_watcher.h"

namespace velmo::rpc {

ConnectivityWatcher::ConnectivityWatcher(core::Stream<core::ConnectivityReading> changes,
                                         Clock clock)
    : _clock(std::move(clock)), _createdAt(_clock()) {
    _subscription =
        changes.listen([this](const core::ConnectivityReading& reading) { onChange(reading); });
}

ConnectivityWatcher::ListenerId ConnectivityWatcher::addListener(
    std::function<void(bool)> listener) {
    const ListenerId id = _nextId++;
    _listeners.emplace(id, std::move(listener));
    return id;
}

void ConnectivityWatcher::removeListener(ListenerId id) {
    _listeners.erase(id);
}

void ConnectivityWatcher::onChange(core::ConnectivityReading reading) {
    const bool first = !_firstChangeSeen;
    _firstChangeSeen = true;
    const bool hasNetwork = reading != core::ConnectivityReading::none;
    if (first && !hasNetwork && _clock() - _createdAt < firstNoneGrace) {
        return;
    }
    const auto snapshot = _listeners;
    for (const auto& [id, listener] : snapshot) {
        if (_listeners.contains(id)) {
            listener(hasNetwork);
        }
    }
}

}  // namespace velmo::rpc
