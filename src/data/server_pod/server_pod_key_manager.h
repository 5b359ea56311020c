// The authorisation key of every backend call: the access token of the stored session, read
// afresh each time so a session stored or cleared takes effect at the next request.
#pragma once

#include "data/server_pod/stored_session_reader.h"
#include "rpc/rpc_client.h"

#include <memory>

namespace velmo::data {

class ServerPodKeyManager final : public rpc::RpcKeyProvider {
public:
    explicit ServerPodKeyManager(std::shared_ptr<StoredSessionReader> sessionStore);

    QCoro::Task<std::optional<QString>> get() override;

private:
    std::shared_ptr<StoredSessionReader> _sessionStore;
};

}  // namespace velmo::data
