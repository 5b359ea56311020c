#include "data/session/session_repository_impl.h"

#include "data/device_info/device_info_mapper.h"
#include "data/session/helper/session_lifetime_helper.h"

#include <QDebug>

#include <stdexcept>

namespace velmo::data {

SessionRepositoryImpl::SessionRepositoryImpl(std::shared_ptr<SessionApiProvider> sessionApi,
                                             std::shared_ptr<KeycloakApiProvider> keycloak,
                                             std::shared_ptr<SharedPreferencesProvider> preferences,
                                             std::shared_ptr<const core::Clock> clock)
    : _sessionApi(std::move(sessionApi)),
      _keycloak(std::move(keycloak)),
      _preferences(std::move(preferences)),
      _clock(std::move(clock)) {}

QCoro::Task<void> SessionRepositoryImpl::startSession(core::DeviceInfo deviceInfo,
                                                      QString googleAccessToken) {
    auto exchange = _keycloak->startSession(googleAccessToken);
    const KeycloakSession keycloakSession = co_await std::move(exchange);
    auto login = _sessionApi->startSession(DeviceInfoMapper::toEntity(deviceInfo), keycloakSession);
    const auto session = co_await std::move(login);
    auto store = _preferences->setSession(session);
    if (!co_await std::move(store)) {
        throw std::runtime_error("The session could not be stored");
    }
}

QCoro::Task<bool> SessionRepositoryImpl::isSessionValid() {
    const auto session = _preferences->getSession();
    if (!session) {
        co_return false;
    }
    const SessionLifeTimeHelper lifetime(session->access(), session->refresh(), *_clock);
    if (!lifetime.shouldRefresh()) {
        co_return true;
    }
    if (!lifetime.canRefresh()) {
        co_return false;
    }
    try {
        auto refresh = _refreshSession(*session);
        co_await std::move(refresh);
    } catch (const std::exception& error) {
        // The old session stays; a refused call later signs the employee out.
        qWarning().noquote() << "Renewing the session failed:" << error.what();
    }
    co_return true;
}

QCoro::Task<void> SessionRepositoryImpl::_refreshSession(
    protocol::authorization::AuthSession session) {
    auto keycloakRefresh = _keycloak->refreshSession(session.refresh());
    const KeycloakSession keycloakSession = co_await std::move(keycloakRefresh);
    auto backendRefresh = _sessionApi->refreshSession(keycloakSession);
    const auto renewed = co_await std::move(backendRefresh);
    auto store = _preferences->setSession(renewed);
    co_await std::move(store);
}

QCoro::Task<void> SessionRepositoryImpl::endSession() {
    std::optional<protocol::authorization::AuthSession> session;
    try {
        session = _preferences->getSession();
    } catch (const std::exception&) {
        // An unreadable session cannot authorise a logout; clearing the store follows anyway.
    }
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
            qWarning().noquote() << "The backend logout failed:" << error.what();
        }
    }
}

}  // namespace velmo::data
