#include "data/server_pod/server_pod_client_provider.h"

#include <QUrl>

#include <stdexcept>

namespace velmo::data {

ServerPodClientProvider::ServerPodClientProvider(const QString& backendBaseUrl,
                                                 std::shared_ptr<ServerPodKeyManager> keyManager)
    : _client(std::make_unique<protocol::Client>(_fixServerPodHostUrl(backendBaseUrl),
                                                 std::move(keyManager))) {}

QString ServerPodClientProvider::_fixServerPodHostUrl(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid()) {
        throw std::invalid_argument("");
    }
    const QString text = parsed.toString();
    return text.endsWith(u'/') ? text : text + u'/';
}

}  // namespace velmo::data
