// The backend's side of the session: login, refresh and logout.
#pragma once

#include "data/keycloak/keycloak_api_provider.h"
#include "data/server_pod/server_pod_provider.h"

namespace velmo::data {

class SessionApiProvider {
public:
    virtual ~SessionApiProvider() = default;
    virtual QCoro::Task<protocol::authorization::AuthSession> startSession(
        protocol::devices::DeviceInfo deviceInfo, KeycloakSession keycloakSession) = 0;
    virtual QCoro::Task<protocol::authorization::AuthSession> refreshSession(
        KeycloakSession keycloakSession) = 0;
    virtual QCoro::Task<void> endSession() = 0;
};

class SessionApiProviderImpl final : public SessionApiProvider {
public:
    explicit SessionApiProviderImpl(std::shared_ptr<ServerPodProvider> serverPod)
        : _serverPod(std::move(serverPod)) {}

    QCoro::Task<protocol::authorization::AuthSession> startSession(
        protocol::devices::DeviceInfo deviceInfo, KeycloakSession keycloakSession) override {
        auto login = _serverPod->login(protocol::authorization::LoginInput(
            keycloakSession.accessToken, keycloakSession.refreshToken, std::move(deviceInfo)));
        co_return co_await std::move(login);
    }
    QCoro::Task<protocol::authorization::AuthSession> refreshSession(
        KeycloakSession keycloakSession) override {
        auto refresh = _serverPod->refreshToken(protocol::authorization::RefreshTokenInput(
            keycloakSession.accessToken, keycloakSession.refreshToken));
        co_return co_await std::move(refresh);
    }
    QCoro::Task<void> endSession() override { return _serverPod->logout(); }

private:
    std::shared_ptr<ServerPodProvider> _serverPod;
};

}  // namespace velmo::data
