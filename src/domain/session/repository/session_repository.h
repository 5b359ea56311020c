// The backend session of this computer: started at sign-in, renewed at start-up when close to
// expiry, ended at sign-out.
#pragma once

#include "core/async/cancellation.h"
#include "core/platform/device_info/device_info.h"

#include <QCoroTask>
#include <QString>

namespace velmo::domain {

class SessionRepository {
public:
    virtual ~SessionRepository() = default;
    // Trades the Google access token for Keycloak tokens, logs in to the backend with them and
    // this computer's identity, and stores the backend session unless `cancelled` by then (a
    // called-off sign-in never replaces the stored session).
    [[nodiscard]] virtual QCoro::Task<void> startSession(
        core::DeviceInfo deviceInfo, QString googleAccessToken,
        core::CancellationToken cancelled = {}) = 0;
    // Whether a stored session is usable; renews it on the way when it is close to expiry.
    [[nodiscard]] virtual QCoro::Task<bool> isSessionValid() = 0;
    // Ends the Keycloak and backend sessions; never fails on their account.
    [[nodiscard]] virtual QCoro::Task<void> endSession() = 0;
};

}  // namespace velmo::domain
