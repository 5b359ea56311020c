#include "data/server_pod/server_pod_key_manager.h"

namespace velmo::data {

ServerPodKeyManager::ServerPodKeyManager(std::shared_ptr<StoredSessionReader> sessionStore)
    : _sessionStore(std::move(sessionStore)) {}

QCoro::Task<std::optional<QString>> ServerPodKeyManager::get() {
    const auto session = _sessionStore->getSession();
    if (!session) {
        co_return std::nullopt;
    }
    co_return session->access();
}

}  // namespace velmo::data
