#include "core/managers/connectivity_monitor.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

namespace velmo::core {

namespace {

ConnectivityReading fromInterfaceType(QNetworkInterface::InterfaceType type) {
    switch (type) {
        case QNetworkInterface::Ethernet:
            return ConnectivityReading::ethernet;
        case QNetworkInterface::Wifi:
            return ConnectivityReading::wifi;
        default:
            return ConnectivityReading::other;
    }
}

// Some network: an interface that is up and running with a routable address.
ConnectivityReading readInterfaces() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (!address.isNull() && !address.isLoopback() && !address.isLinkLocal()) {
                return fromInterfaceType(interface.type());
            }
        }
    }
    return ConnectivityReading::none;
}

ConnectivityReading fromNetworkInformation(const QNetworkInformation& info) {
    switch (info.reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return ConnectivityReading::none;
        case QNetworkInformation::Reachability::Unknown:
            return readInterfaces();
        default:
            break;
    }
    switch (info.transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return ConnectivityReading::ethernet;
        case QNetworkInformation::TransportMedium::WiFi:
            return ConnectivityReading::wifi;
        case QNetworkInformation::TransportMedium::Cellular:
            return ConnectivityReading::mobile;
        case QNetworkInformation::TransportMedium::Bluetooth:
            return ConnectivityReading::bluetooth;
        default:
            return ConnectivityReading::other;
    }
}

class PlatformConnectivityMonitor final : public QObject, public ConnectivityMonitor {
public:
    PlatformConnectivityMonitor() {
        // loadDefaultBackend() knows only NetworkManager; asking by feature also finds glib.
        if (QNetworkInformation::loadBackendByFeatures(
                QNetworkInformation::Feature::Reachability)) {
            _info = QNetworkInformation::instance();
        }
        if (_info) {
            connect(_info, &QNetworkInformation::reachabilityChanged, this, [this] { publish(); });
            connect(_info, &QNetworkInformation::transportMediumChanged, this,
                    [this] { publish(); });
        } else {
            // No backend on this machine: watch the interfaces ourselves.
            _poll.setInterval(std::chrono::seconds(2));
            connect(&_poll, &QTimer::timeout, this, [this] { publish(); });
            _poll.start();
        }
        _last = current();
    }

    QCoro::Task<ConnectivityReading> checkConnectivity() override { co_return current(); }

    Stream<ConnectivityReading> onConnectivityChanged() override { return _changes.stream(); }

private:
    ConnectivityReading current() const {
        return _info ? fromNetworkInformation(*_info) : readInterfaces();
    }

    void publish() {
        const ConnectivityReading reading = current();
        if (reading == _last) {
            return;
        }
        _last = reading;
        _changes.add(reading);
    }

    QNetworkInformation* _info = nullptr;
    QTimer _poll;
    ConnectivityReading _last = ConnectivityReading::none;
    BroadcastStream<ConnectivityReading> _changes;
};

}  // namespace

std::shared_ptr<ConnectivityMonitor> ConnectivityMonitor::platform() {
    static const auto monitor = std::make_shared<PlatformConnectivityMonitor>();
    return monitor;
}

}  // namespace velmo::core
