#include "data/session/session_repository_impl.h"

#include "core/async/tasks.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"
#include "data/device_info/device_info_mapper.h"
#include "data/session/helper/session_lifetime_helper.h"

#include <QDebug>

#include <optional>
#include <stdexcept>

namespace velmo::data {

SessionRepositoryImpl::SessionRepositoryImpl(std::shared_ptr<SessionApiProvider> sessionApi,
                                             std::shared_ptr<KeycloakApiProvider> keycloak,
                                             std::shared_ptr<SharedPreferencesProvider> preferences,
                                             std::shared_ptr<const core::Clock> clock,
                                             std::chrono::milliseconds renewalLimit)
    : _sessionApi(std::move(sessionApi)),
      _keycloak(std::move(keycloak)),
      _preferences(std::move(preferences)),
      _clock(std::move(clock)),
      _renewalLimit(renewalLimit) {}

QCoro::Task<void> SessionRepositoryImpl::startSession(core::DeviceInfo deviceInfo,
                                                      QString googleAccessToken,
                                                      core::CancellationToken cancelled) {
    auto exchange = _keycloak->startSession(googleAccessToken);
    const KeycloakSession keycloakSession = co_await std::move(exchange);
    cancelled.throwIfCancelled();
    auto login = _sessionApi->startSession(DeviceInfoMapper::toEntity(deviceInfo), keycloakSession);
    const auto session = co_await std::move(login);
    cancelled.throwIfCancelled();
    // When the credential store refuses it, the session lives for this run only; the sign-in page
    // tells the employee.
    auto store = _preferences->setSession(session);
    co_await std::move(store);
}

QCoro::Task<bool> SessionRepositoryImpl::isSessionValid() {
    const auto session = _preferences->getSession();
    if (!session) {
        co_return false;
    }
    std::optional<SessionLifeTimeHelper> readLifetime;
    try {
        readLifetime.emplace(session->access(), session->refresh(), *_clock);
    } catch (const std::invalid_argument&) {
    }
    if (!readLifetime) {
        // Tokens that cannot be read sign nobody in: the session counts as absent.
        qCWarning(lcAuth).noquote() << "The stored session's tokens cannot be read; it is removed";
        auto remove = _preferences->removeSession();
        co_await std::move(remove);
        co_return false;
    }
    const SessionLifeTimeHelper& lifetime = *readLifetime;
    if (!lifetime.shouldRefresh()) {
        co_return true;
    }
    if (!lifetime.canRefresh()) {
        co_return false;
    }
    // A failed renewal is swallowed: the old session stays and a refused call later signs the
    // employee out. One that takes too long is left to finish on its own, so the start-up
    // decision never waits on a stalled server.
    auto renewal = [](SessionRepositoryImpl* self,
                      protocol::authorization::AuthSession session) -> QCoro::Task<void> {
        try {
            auto refresh = self->_refreshSession(std::move(session));
            co_await std::move(refresh);
        } catch (const std::exception& error) {
            qCWarning(lcAuth).noquote()
                << "Renewing the session failed:"
                << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
        }
    }(this, *session);
    auto bounded = core::finishesWithin(std::move(renewal), _renewalLimit, "renewing the session");
    if (!co_await std::move(bounded)) {
        qCWarning(lcAuth).noquote()
            << "Renewing the session takes too long; starting with the old one";
    }
    co_return true;
}

QCoro::Task<void> SessionRepositoryImpl::_refreshSession(
    protocol::authorization::AuthSession session) {
    // Holds what it uses: a renewal may outlive the start-up decision that waited for it.
    const auto keycloak = _keycloak;
    const auto sessionApi = _sessionApi;
    const auto preferences = _preferences;
    auto keycloakRefresh = keycloak->refreshSession(session.refresh());
    const KeycloakSession keycloakSession = co_await std::move(keycloakRefresh);
    auto backendRefresh = sessionApi->refreshSession(keycloakSession);
    const auto renewed = co_await std::move(backendRefresh);
    auto store = preferences->setSession(renewed);
    co_await std::move(store);
}

QCoro::Task<void> SessionRepositoryImpl::endSession() {
    const auto session = _preferences->getSession();
    try {
        auto end = _keycloak->endSession();
        co_await std::move(end);
    } catch (const std::exception&) {
    }
    if (session) {
        try {
            auto logout = _sessionApi->endSession();
            co_await std::move(logout);
        } catch (const std::exception& error) {
            qCWarning(lcAuth).noquote()
                << "The backend logout failed:"
                << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
        }
    }
}

}  // namespace velmo::data
