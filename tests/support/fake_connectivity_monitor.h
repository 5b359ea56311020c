// A connectivity monitor driven by the test: the current reading and the changes it reports.
#pragma once

#include "core/managers/connectivity_monitor.h"

#include "core/async/tasks.h"

namespace velmo::test {

class FakeConnectivityMonitor final : public core::ConnectivityMonitor {
public:
    explicit FakeConnectivityMonitor(core::ConnectivityReading current) : current(current) {}

    QCoro::Task<core::ConnectivityReading> checkConnectivity() override {
        // Answers in a later turn of the event loop, like the platform.
        co_await core::delay(std::chrono::milliseconds(0));
        co_return current;
    }

    core::Stream<core::ConnectivityReading> onConnectivityChanged() override {
        auto* changes = &_changes;
        return core::Stream<core::ConnectivityReading>(
            [changes](core::DataCallback<core::ConnectivityReading> onData,
                      core::DoneCallback onDone) {
                auto entry = changes->add(std::move(onData), std::move(onDone));
                return core::Subscription([changes, entry] { changes->remove(entry); });
            });
    }

    void report(core::ConnectivityReading reading) {
        current = reading;
        _changes.deliver(reading);
    }

    core::ConnectivityReading current;

private:
    core::detail::Listeners<core::ConnectivityReading> _changes;
};

}  // namespace velmo::test
