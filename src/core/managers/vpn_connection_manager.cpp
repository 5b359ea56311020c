#include "core/managers/vpn_connection_manager.h"

#include <QNetworkInterface>

using namespace Qt::StringLiterals;

namespace velmo::core {

const QStringList VpnConnectionManager::_vpnInterfaceNames = {
    u"tun"_s,   u"ppp"_s, u"pptp"_s,      u"tap"_s,     u"l2tp"_s,
    u"ipsec"_s, u"vpn"_s, u"wireguard"_s, u"openvpn"_s, u"softether"_s};

QStringList VpnConnectionManager::listInterfaces() {
    QStringList names;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        QList<QHostAddress> addresses;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            addresses.append(entry.ip());
        }
        if (isListed(addresses)) {
            // Windows reports adapters by their display names.
            names.append(interface.humanReadableName().isEmpty() ? interface.name()
                                                                 : interface.humanReadableName());
        }
    }
    return names;
}

bool VpnConnectionManager::isListed(const QList<QHostAddress>& addresses) {
    return std::any_of(addresses.begin(), addresses.end(), [](const QHostAddress& address) {
        return !address.isNull() && !address.isLoopback() && !address.isLinkLocal();
    });
}

bool VpnConnectionManager::isVpnActive(const InterfaceLister& listInterfaces) {
    try {
        const QStringList names = listInterfaces();
        return std::any_of(names.begin(), names.end(), [](const QString& name) {
            const QString lower = name.toLower();
            return std::any_of(
                _vpnInterfaceNames.begin(), _vpnInterfaceNames.end(),
                [&lower](const QString& fragment) { return lower.contains(fragment); });
        });
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> VpnConnectionManager::isVpnActive() {
    co_return isVpnActive(&VpnConnectionManager::listInterfaces);
}

}  // namespace velmo::core
