// Follows the platform's connectivity changes for the RPC client and tells its listeners true
// (some network) or false (none). A first "none" within a second of creation is ignored: the
// monitor often reports a stale reading right after it starts.
#pragma once

#include "core/async/stream.h"
#include "core/managers/connectivity_monitor.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>

namespace velmo::rpc {

class ConnectivityWatcher final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using ListenerId = quint64;

    static constexpr std::chrono::seconds firstNoneGrace{1};

    explicit ConnectivityWatcher(core::Stream<core::ConnectivityReading> changes,
                                 Clock clock = &std::chrono::steady_clock::now);

    ListenerId addListener(std::function<void(bool)> listener);
    void removeListener(ListenerId id);

private:
    void onChange(core::ConnectivityReading reading);

    Clock _clock;
    std::chrono::steady_clock::time_point _createdAt;
    bool _firstChangeSeen = false;
    std::map<ListenerId, std::function<void(bool)>> _listeners;
    ListenerId _nextId = 1;
    core::Subscription _subscription;
};

}  // namespace velmo::rpc
