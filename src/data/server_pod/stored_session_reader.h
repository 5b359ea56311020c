// Read access to the stored backend session, all the key manager needs of the local session
// store.
#pragma once

#include "protocol/authorization_client.h"

#include <optional>

namespace velmo::data {

class StoredSessionReader {
public:
    virtual ~StoredSessionReader() = default;
    // The stored session, or nothing when none is stored.
    [[nodiscard]] virtual std::optional<protocol::authorization::AuthSession> getSession()
        const = 0;
};

}  // namespace velmo::data
