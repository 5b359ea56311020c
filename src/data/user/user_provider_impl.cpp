#include "data/user/user_provider_impl.h"

#include "data/user/user_mapper.h"

#include <stdexcept>

namespace velmo::data {

QCoro::Task<domain::User> UserProviderImpl::fetchUser() {
    auto me = _serverPod->me();
    const auto wire = co_await std::move(me);
    co_return UserMapper::fromEntity(wire);
}

UserRepositoryImpl::UserRepositoryImpl(std::shared_ptr<SharedPreferencesProvider> preferences)
    : _preferences(std::move(preferences)) {
    auto stored = _preferences->getUser();
    if (!stored) {
        throw std::invalid_argument("No signed-in user is stored");
    }
    _userStreamController.add(std::move(*stored));
}

}  // namespace velmo::data
