// The proxy of every request and of the streaming connection: the system's settings, through one
// factory installed for the whole program (QNetworkAccessManager and QWebSocket both ask it).
//
// Windows: Qt's reading of the WinHTTP settings, which covers the manual proxy with its bypass
// list, a PAC script's address and WPAD (WinHttpGetIEProxyConfigForCurrentUser, then
// WinHttpGetProxyForUrl).
// Linux: the variables https_proxy, http_proxy, all_proxy and no_proxy, read here the way curl
// reads them. Qt 6.4 hands them to libproxy 0.4, which sends a WebSocket to http_proxy even for
// wss (so with only https_proxy set it goes direct), drops a proxy given without "http://", uses
// port 0 for one given without a port, and matches "example.com" in no_proxy against that host
// only. Without any of the variables, Qt's own reading of the system applies.
//
// A loopback address, or "localhost", never goes through a proxy: a proxy cannot reach this
// computer's loopback (Qt itself does not ask the program's factory about them).
#pragma once

#include <QByteArray>
#include <QNetworkProxyFactory>

#include <functional>

namespace velmo::core {

class SystemProxyFactory final : public QNetworkProxyFactory {
public:
    // Reads one environment variable; empty when unset.
    using Environment = std::function<QByteArray(const char* name)>;

    // `environment` replaces the process environment (tests); without one, Linux reads the
    // process environment and Windows reads none.
    explicit SystemProxyFactory(Environment environment = {});

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

    // Makes a factory reading the process environment the one of the whole program.
    static void install();

private:
    Environment _environment;
};

}  // namespace velmo::core
