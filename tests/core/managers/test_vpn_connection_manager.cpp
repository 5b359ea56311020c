// VPN detection by interface names, and which interfaces are listed at all.
#include "core/managers/vpn_connection_manager.h"

#include <QTest>

using namespace velmo::core;
using namespace Qt::StringLiterals;

class TestVpnConnectionManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detectsByNameFragment_data() {
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<bool>("active");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("ethernet only") << QStringList{u"eth0"_s, u"Wi-Fi"_s} << false;
        QTest::newRow("OpenVPN any case")
            << QStringList{u"Ethernet"_s, u"OpenVPN Data Channel"_s} << true;
        QTest::newRow("TAP adapter") << QStringList{u"TAP-Windows Adapter V9"_s} << true;
        QTest::newRow("tun anywhere")
            << QStringList{u"Teredo Tunneling Pseudo-Interface"_s} << true;
        QTest::newRow("wireguard") << QStringList{u"wg0 WireGuard"_s} << true;
        QTest::newRow("ppp") << QStringList{u"ppp0"_s} << true;
        QTest::newRow("softether") << QStringList{u"VPN Client Adapter - SoftEther"_s} << true;
    }

    void detectsByNameFragment() {
        QFETCH(QStringList, interfaces);
        QFETCH(bool, active);
        QCOMPARE(VpnConnectionManager::isVpnActive([&] { return interfaces; }), active);
    }

    void failingListingMeansNoVpn() {
        QVERIFY(!VpnConnectionManager::isVpnActive(
            []() -> QStringList { throw std::runtime_error("listing failed"); }));
    }

    void listsOnlyRoutableAddresses_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("listed");
        QTest::newRow("no address") << QStringList{} << false;
        QTest::newRow("IPv6 link-local") << QStringList{u"fe80::1"_s} << false;
        QTest::newRow("IPv4 link-local") << QStringList{u"169.254.10.2"_s} << false;
        QTest::newRow("loopback") << QStringList{u"127.0.0.1"_s, u"::1"_s} << false;
        QTest::newRow("private IPv4") << QStringList{u"fe80::1"_s, u"10.8.0.2"_s} << true;
        QTest::newRow("global IPv6") << QStringList{u"2001:db8::7"_s} << true;
    }

    void listsOnlyRoutableAddresses() {
        QFETCH(QStringList, addresses);
        QFETCH(bool, listed);
        QList<QHostAddress> parsed;
        for (const QString& text : addresses) {
            parsed.append(QHostAddress(text));
        }
        QCOMPARE(VpnConnectionManager::isListed(parsed), listed);
    }
};

QTEST_GUILESS_MAIN(TestVpnConnectionManager)
#include "test_vpn_connection_manager.moc"
