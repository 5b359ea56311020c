#include "core/network/url_policy.h"

#include <QHostAddress>

namespace velmo::core {

using namespace Qt::StringLiterals;

bool isLoopbackAddress(const QString& host) {
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

std::optional<QString> webUrlProblem(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return u"is not an absolute URL"_s;
    }
    const QString scheme = url.scheme();
    if (scheme == u"https"_s) {
        return std::nullopt;
    }
    if (scheme != u"http"_s) {
        return u"must be an https URL"_s;
    }
    if (!isLoopbackAddress(url.host())) {
        return u"must use https (plain http is for a loopback address only)"_s;
    }
    return std::nullopt;
}

}  // namespace velmo::core
