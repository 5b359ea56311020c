#include "core/network/system_proxy.h"

#include "core/logging/log_categories.h"
#include "core/network/url_policy.h"
#include "core/platform/desktop_settings.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

#include <atomic>
#include <optional>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

// The scheme a request speaks: a URL's own, or the tag QWebSocket gives its socket ("https" for
// wss). A bare tunnel without a tag is treated as TLS, the only kind this program opens.
QString schemeOf(const QNetworkProxyQuery& query) {
    if (query.queryType() == QNetworkProxyQuery::UrlRequest) {
        return query.url().scheme().toLower();
    }
    const QString tag = query.protocolTag().toLower();
    return tag == u"http"_s ? tag : u"https"_s;
}

QByteArray firstSet(const SystemProxyFactory::Environment& environment,
                    std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (QByteArray value = environment(name).trimmed(); !value.isEmpty()) {
            return value;
        }
    }
    return {};
}

// curl's rules: "*" is every host; a name matches itself and the names below it, with or without
// a leading "." or "*."; an address or a network in CIDR form matches the addresses in it.
bool bypasses(const QByteArray& noProxy, const QString& host) {
    const QString name = host.toLower();
    QHostAddress address;
    const bool isAddress = address.setAddress(host);
    for (QByteArray entry : noProxy.split(',')) {
        entry = entry.trimmed().toLower();
        if (entry == "*") {
            return true;
        }
        if (entry.isEmpty()) {
            continue;
        }
        if (isAddress) {
            const QString text = QString::fromLatin1(entry);
            if (entry.contains('/') ? address.isInSubnet(QHostAddress::parseSubnet(text))
                                    : QHostAddress(text) == address) {
                return true;
            }
            continue;
        }
        if (entry.startsWith("*.")) {
            entry = entry.mid(2);
        } else if (entry.startsWith('.')) {
            entry = entry.mid(1);
        }
        const QString domain = QString::fromLatin1(entry);
        if (name == domain || name.endsWith(u'.' + domain)) {
            return true;
        }
    }
    return false;
}

// "host:port", "http://user:password@host:port" or "socks5://host"; nothing when unusable.
std::optional<QNetworkProxy> parseProxy(const QByteArray& value) {
    QString text = QString::fromLocal8Bit(value);
    if (!text.contains(u"://"_s)) {
        text.prepend(u"http://"_s);
    }
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
    if (scheme == u"socks5"_s || scheme == u"socks5h"_s) {
        type = QNetworkProxy::Socks5Proxy;
    } else if (scheme != u"http"_s) {
        return std::nullopt;  // Qt speaks neither TLS to a proxy nor SOCKS4
    }
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return QNetworkProxy(type, url.host(), static_cast<quint16>(url.port(1080)),
                         url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
}

}  // namespace

SystemProxyFactory::SystemProxyFactory(Environment environment)
    : _environment(std::move(environment)) {
    if (!_environment) {
        _environment = proxyVariables();
    }
}

QList<QNetworkProxy> SystemProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    // Qt asks the program's factory for neither, but a manager given this factory would.
    if (isLoopbackAddress(query.peerHostName()) ||
        query.peerHostName().compare(u"localhost"_s, Qt::CaseInsensitive) == 0) {
        return {QNetworkProxy::NoProxy};
    }
    if (_environment) {
        const QByteArray https = firstSet(_environment, {"https_proxy", "HTTPS_PROXY"});
        // Only the lower-case http_proxy: a CGI host sets HTTP_PROXY from a request header.
        const QByteArray http = firstSet(_environment, {"http_proxy"});
        const QByteArray all = firstSet(_environment, {"all_proxy", "ALL_PROXY"});
        const QByteArray noProxy = firstSet(_environment, {"no_proxy", "NO_PROXY"});
        // Any of them set: the variables decide alone, as they do for curl (libproxy would take
        // HTTP_PROXY).
        if (!https.isEmpty() || !http.isEmpty() || !all.isEmpty() || !noProxy.isEmpty() ||
            !firstSet(_environment, {"HTTP_PROXY"}).isEmpty()) {
            const QString scheme = schemeOf(query);
            const QByteArray& own = scheme == u"https"_s ? https : http;
            const QByteArray& value = own.isEmpty() ? all : own;
            if (value.isEmpty() || bypasses(noProxy, query.peerHostName())) {
                return {QNetworkProxy::NoProxy};
            }
            if (const auto proxy = parseProxy(value)) {
                return {*proxy};
            }
            // Queried from Qt's network threads too.
            static std::atomic_bool warned = false;
            if (!warned.exchange(true)) {
                qCWarning(lcRpc,
                          "A proxy variable is not a usable http:// or socks5:// proxy; "
                          "connecting directly");
            }
            return {QNetworkProxy::NoProxy};
        }
    }
    return QNetworkProxyFactory::systemProxyForQuery(query);
}

void SystemProxyFactory::install() {
    QNetworkProxyFactory::setApplicationProxyFactory(new SystemProxyFactory());
}

}  // namespace velmo::core
