#include "core/diagnostics/diagnostics_report.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QStringList>
#include <QUrl>

namespace velmo::core {

using namespace Qt::StringLiterals;

QString addressOnly(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        return url.isEmpty() ? u"(none)"_s : u"(not an address)"_s;
    }
    return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

QList<QPair<QString, QString>> serviceAddresses(const AppConfig& config) {
    return {{u"Backend"_s, addressOnly(config.backendBaseUrl)},
            {u"Keycloak"_s, addressOnly(config.keycloakBaseUrl)},
            {u"Update feed"_s, addressOnly(config.updateFeedBaseUrl)},
            {u"Google sign-in"_s, addressOnly(config.googleAuthorizationEndpoint)},
            {u"Google tokens"_s, addressOnly(config.googleTokenEndpoint)}};
}

QString proxyFor(const QString& url) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(url)));
    if (proxies.isEmpty()) {
        return u"direct"_s;
    }
    const QNetworkProxy& proxy = proxies.first();
    switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            return u"direct"_s;
        case QNetworkProxy::Socks5Proxy:
            return u"SOCKS5 %1:%2"_s.arg(proxy.hostName()).arg(proxy.port());
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
        case QNetworkProxy::FtpCachingProxy:
            return u"HTTP %1:%2"_s.arg(proxy.hostName()).arg(proxy.port());
    }
    return u"unknown"_s;
}

namespace {

void appendEntries(QStringList& lines, const QString& heading,
                   const QList<DiagnosticsLog::Entry>& entries) {
    lines << QString() << heading + u" (last %1, oldest first)"_s.arg(DiagnosticsLog::capacity);
    if (entries.isEmpty()) {
        lines << u"  none"_s;
    }
    for (const auto& entry : entries) {
        lines << u"  "_s + entry.at.toString(Qt::ISODate) + u"  "_s + entry.text;
    }
}

}  // namespace

QString diagnosticsReport(const DiagnosticsFacts& facts, const DiagnosticsLog& log) {
    QStringList lines;
    lines << u"Velmo diagnostics, %1"_s.arg(log.now().toString(Qt::ISODate));
    lines << u"Version: %1 (build %2)%3"_s.arg(
        facts.version, facts.buildNumber,
        facts.developmentBuild ? u", development build (stand-in services; not for employees)"_s
                               : QString());
    lines << u"Operating system: %1"_s.arg(facts.operatingSystem);
    lines << QString() << u"Services"_s;
    for (const auto& [name, address] : facts.services) {
        lines << u"  %1: %2"_s.arg(name, address);
    }
    lines << u"Proxy: %1"_s.arg(facts.proxy);
    lines << u"Credential store: %1"_s.arg(
        !facts.credentialStoreAvailable ? u"not known yet"_s
        : *facts.credentialStoreAvailable
            ? u"available"_s
            : u"not available (the sign-in is kept for this run only)"_s);
    appendEntries(lines, u"Connection changes"_s, log.connectionChanges());
    appendEntries(lines, u"Errors"_s, log.errors());
    lines << QString()
          << u"Log (last %1 lines, oldest first; files in %2)"_s.arg(
                 QString::number(diagnosticsLogLines),
                 facts.logFolder.isEmpty() ? u"an unknown folder"_s : facts.logFolder);
    if (facts.recentLog.isEmpty()) {
        lines << u"  none"_s;
    }
    for (const auto& line : facts.recentLog) {
        lines << u"  "_s + line;
    }
    return lines.join(u'\n') + u'\n';
}

}  // namespace velmo::core
