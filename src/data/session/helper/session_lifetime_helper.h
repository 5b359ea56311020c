// Lifetime arithmetic of a backend session from its tokens' claims: a session should be renewed
// once less than a tenth of its access token's lifetime remains, and can be while its refresh
// token has not expired.
#pragma once

#include "core/utilities/clock.h"

#include <QString>

#include <chrono>

namespace velmo::data {

class SessionLifeTimeHelper final {
public:
    using TimePoint = core::Clock::TimePoint;

    // Throws std::invalid_argument when a token or one of its claims cannot be read.
    SessionLifeTimeHelper(const QString& accessToken, const QString& refreshToken,
                          const core::Clock& clock);

    // The access token's whole lifetime, measured as age plus remaining time.
    [[nodiscard]] std::chrono::microseconds tokenExpirationTime() const;
    [[nodiscard]] bool shouldRefresh() const;
    [[nodiscard]] TimePoint refreshTokenExpireDate() const { return _refreshExpiry; }
    [[nodiscard]] bool canRefresh() const;

private:
    [[nodiscard]] std::chrono::microseconds accessTokenLifeTime() const;
    [[nodiscard]] std::chrono::microseconds remainingAccessTokenTime() const;

    const core::Clock& _clock;
    TimePoint _accessIssued;
    TimePoint _accessExpiry;
    TimePoint _refreshExpiry;
};

}  // namespace velmo::data
