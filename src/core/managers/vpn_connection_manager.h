// Tells whether a VPN interface is up, by the names of this computer's network interfaces.
#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <functional>

namespace velmo::core {

class VpnConnectionManager final {
public:
    // The interfaces with at least one address that is neither loopback nor link-local.
    using InterfaceLister = std::function<QStringList()>;

    [[nodiscard]] static QCoro::Task<bool> isVpnActive();
    // The same decision over a given listing (tests, and a listing that may throw).
    [[nodiscard]] static bool isVpnActive(const InterfaceLister& listInterfaces);
    [[nodiscard]] static QStringList listInterfaces();
    // An interface counts when it holds an address that is neither loopback nor link-local.
    [[nodiscard]] static bool isListed(const QList<QHostAddress>& addresses);

private:
    static const QStringList _vpnInterfaceNames;
};

}  // namespace velmo::core
