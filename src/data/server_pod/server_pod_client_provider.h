// Owns the program's one backend client.
#pragma once

#include "data/server_pod/server_pod_key_manager.h"
#include "protocol/velmo_be_client.h"

#include <memory>

namespace velmo::data {

class ServerPodClientProvider final {
public:
    // Throws std::invalid_argument when the base URL cannot be parsed.
    ServerPodClientProvider(const QString& backendBaseUrl,
                            std::shared_ptr<ServerPodKeyManager> keyManager);

    [[nodiscard]] protocol::Client& client() const { return *_client; }

    // The URL's text form (scheme and host in lower case) ending in exactly one added "/".
    [[nodiscard]] static QString _fixServerPodHostUrl(const QString& url);

private:
    std::unique_ptr<protocol::Client> _client;
};

}  // namespace velmo::data
