// The backend session: started with Keycloak tokens at sign-in, renewed at start-up when less
// than a tenth of its access token's lifetime is left, ended at sign-out.
#pragma once

#include "core/config/limits.h"
#include "core/utilities/clock.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/session/session_api_provider.h"
#include "domain/session/repository/session_repository.h"

#include <memory>

namespace velmo::data {

class SessionRepositoryImpl final : public domain::SessionRepository {
public:
    SessionRepositoryImpl(
        std::shared_ptr<SessionApiProvider> sessionApi,
        std::shared_ptr<KeycloakApiProvider> keycloak,
        std::shared_ptr<SharedPreferencesProvider> preferences,
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>(),
        std::chrono::milliseconds renewalLimit = core::limits::sessionRenewal);

    QCoro::Task<void> startSession(core::DeviceInfo deviceInfo, QString googleAccessToken,
                                   core::CancellationToken cancelled = {}) override;
    QCoro::Task<bool> isSessionValid() override;
    QCoro::Task<void> endSession() override;

private:
    QCoro::Task<void> _refreshSession(protocol::authorization::AuthSession session);

    std::shared_ptr<SessionApiProvider> _sessionApi;
    std::shared_ptr<KeycloakApiProvider> _keycloak;
    std::shared_ptr<SharedPreferencesProvider> _preferences;
    std::shared_ptr<const core::Clock> _clock;
    // How long the start waits for a renewal before going on with the old session.
    std::chrono::milliseconds _renewalLimit;
};

}  // namespace velmo::data
