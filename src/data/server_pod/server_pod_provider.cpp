#include "data/server_pod/server_pod_provider.h"

namespace velmo::data {

ServerPodProvider::ServerPodProvider(std::shared_ptr<ServerPodClientProvider> clientProvider,
                                     std::shared_ptr<ErrorHandler> errorHandler)
    : _clientProvider(std::move(clientProvider)), _errorHandler(std::move(errorHandler)) {}

protocol::Modules& ServerPodProvider::modules() const {
    return _clientProvider->client().modules;
}

QCoro::Task<protocol::authorization::AuthSession> ServerPodProvider::login(
    protocol::authorization::LoginInput input) {
    return safeRequest(modules().auth.login.call(std::move(input)));
}

QCoro::Task<void> ServerPodProvider::logout() {
    return safeRequest(modules().auth.logout.call());
}

QCoro::Task<protocol::authorization::AuthSession> ServerPodProvider::refreshToken(
    protocol::authorization::RefreshTokenInput input) {
    return safeRequest(modules().auth.refreshToken.call(std::move(input)));
}

QCoro::Task<protocol::employee::User> ServerPodProvider::me() {
    return safeRequest(modules().employee.me.call());
}

QCoro::Task<QList<protocol::devices::UserDevice>> ServerPodProvider::myDevices() {
    return safeRequest(modules().device.myDevices.call());
}

}  // namespace velmo::data
