// The signed-in employee: fetched from the backend at sign-in, then read from the store.
#pragma once

#include "core/async/stream.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_provider.h"
#include "domain/user/repository/user_repository.h"

#include <memory>

namespace velmo::data {

class UserProviderImpl final : public domain::UserProvider {
public:
    explicit UserProviderImpl(std::shared_ptr<ServerPodProvider> serverPod)
        : _serverPod(std::move(serverPod)) {}
    QCoro::Task<domain::User> fetchUser() override;

private:
    std::shared_ptr<ServerPodProvider> _serverPod;
};

class UserRepositoryImpl final : public domain::UserRepository {
public:
    // Throws std::invalid_argument when no readable user is stored.
    explicit UserRepositoryImpl(std::shared_ptr<SharedPreferencesProvider> preferences);

    [[nodiscard]] core::Stream<domain::User> userStream() const override {
        return _userStreamController.stream();
    }
    [[nodiscard]] domain::User user() const override { return *_userStreamController.value(); }

private:
    std::shared_ptr<SharedPreferencesProvider> _preferences;
    core::ReplayStream<domain::User> _userStreamController;
};

}  // namespace velmo::data
