#include "core/managers/internet_connection_manager.h"

#include "core/async/tasks.h"
#include "core/diagnostics/diagnostics_log.h"

namespace velmo::core {

namespace {

void publish(ReplayStream<ConnectivityReading>* controller, ConnectivityReading reading) {
    DiagnosticsLog::instance().recordConnection(reading == ConnectivityReading::none
                                                    ? QStringLiteral("network: none")
                                                    : QStringLiteral("network: up"));
    controller->add(reading);
}

}  // namespace

InternetConnectionManager::InternetConnectionManager(std::shared_ptr<ConnectivityMonitor> monitor)
    : _monitor(std::move(monitor)) {
    _initializeSubscription();
}

InternetConnectionManager::~InternetConnectionManager() {
    *_alive = false;
}

bool InternetConnectionManager::hasInternet() const {
    return _connectionStatusController.value().value_or(ConnectivityReading::none) !=
           ConnectivityReading::none;
}

Stream<ConnectivityReading> InternetConnectionManager::onConnectivityChanged() const {
    return _connectionStatusController.stream();
}

void InternetConnectionManager::_initializeSubscription() {
    std::weak_ptr<bool> alive = _alive;
    auto* controller = &_connectionStatusController;
    // The current reading first; changes follow once it has been published, in order.
    auto first = [](std::shared_ptr<ConnectivityMonitor> monitor, std::weak_ptr<bool> alive,
                    ReplayStream<ConnectivityReading>* controller,
                    Subscription* changes) -> QCoro::Task<void> {
        const ConnectivityReading reading = co_await monitor->checkConnectivity();
        if (alive.expired()) {
            co_return;
        }
        publish(controller, reading);
        *changes = monitor->onConnectivityChanged().listen(
            [controller](const ConnectivityReading& next) { publish(controller, next); });
    };
    runDetached(first(_monitor, alive, controller, &_changes), "connectivity subscription");
}

}  // namespace velmo::core
