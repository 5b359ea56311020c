// The signed-in employee, as stored at sign-in, for the life of the signed-in session.
#pragma once

#include "core/async/stream.h"
#include "domain/user/models/user.h"

namespace velmo::domain {

class UserRepository {
public:
    virtual ~UserRepository() = default;
    // The current user first, then any change.
    [[nodiscard]] virtual core::Stream<User> userStream() const = 0;
    [[nodiscard]] virtual User user() const = 0;
};

// Fetches the session's employee from the backend.
class UserProvider {
public:
    virtual ~UserProvider() = default;
    [[nodiscard]] virtual QCoro::Task<User> fetchUser() = 0;
};

}  // namespace velmo::domain
