// Follows the platform's connectivity changes for the RPC client and tells its listeners true
// (some network) or false (none). A first "none" within a second of creation is ignored: the
// monitor often reports a stale reading right after it starts.
#pragma once

#include "core/async/stream.h"
#include "core/managers/connectivity_monitor.h"
#include "core/utilities/clock.h"

#include <chrono>
#include <memory>

namespace velmo::rpc {

class ConnectivityWatcher final {
public:
    static constexpr std::chrono::seconds firstNoneGrace{1};

    explicit ConnectivityWatcher(
        const core::Stream<core::ConnectivityReading>& changes,
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    [[nodiscard]] core::Stream<bool> changes() const { return _changes.stream(); }

private:
    void onChange(core::ConnectivityReading reading);

    std::shared_ptr<const core::Clock> _clock;
    core::Clock::SteadyPoint _createdAt;
    bool _firstChangeSeen = false;
    core::BroadcastStream<bool> _changes;
    core::Subscription _subscription;
};

}  // namespace velmo::rpc
