// The typed backend calls, each guarded so that every failure leaves as an application exception.
#pragma once

#include "data/exception/error_handler.h"
#include "data/server_pod/server_pod_client_provider.h"
#include "protocol/velmo_be_client.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace velmo::data {

class ServerPodProvider {
public:
    ServerPodProvider(std::shared_ptr<ServerPodClientProvider> clientProvider,
                      std::shared_ptr<ErrorHandler> errorHandler);
    virtual ~ServerPodProvider() = default;

    QCoro::Task<protocol::authorization::AuthSession> login(
        protocol::authorization::LoginInput input);
    QCoro::Task<void> logout();
    QCoro::Task<protocol::authorization::AuthSession> refreshToken(
        protocol::authorization::RefreshTokenInput input);
    QCoro::Task<protocol::employee::User> me();
    QCoro::Task<QList<protocol::devices::UserDevice>> myDevices();

    // Waits for the call; any failure goes to the error handler, which throws in its place.
    template <class T>
    QCoro::Task<T> safeRequest(QCoro::Task<T> pending) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(pending);
                co_return;
            } else {
                co_return co_await std::move(pending);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        _errorHandler->handleError(failure);
    }

private:
    [[nodiscard]] protocol::Modules& modules() const;

    std::shared_ptr<ServerPodClientProvider> _clientProvider;
    std::shared_ptr<ErrorHandler> _errorHandler;
};

}  // namespace velmo::data
