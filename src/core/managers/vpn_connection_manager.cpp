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
        const auto entries = interface.addressEntries();
        const bool listed = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
            const QHostAddress address = entry.ip();
            return !address.isNull() && !address.isLoopback() && !address.isLinkLocal();
        });
        if (listed) {
            // Windows reports adapters by their display names.
            names.append(interface.humanReadableName().isEmpty() ? interface.name()
                                                                 : interface.humanReadableName());
        }
    }
    return names;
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
