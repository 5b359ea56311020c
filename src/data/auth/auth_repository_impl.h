// Sign-in (device identity, Google, Keycloak, backend login, user), the start-up check and the
// background clean-up of a sign-out.
#pragma once

#include "core/async/cancellation.h"
#include "data/auth/google_sign_in_provider.h"
#include "data/preferences/shared_preferences_provider.h"
#include "domain/auth/repository/auth_repository.h"
#include "domain/session/repository/session_repository.h"
#include "domain/user/repository/user_repository.h"

#include <functional>
#include <memory>

namespace velmo::data {

class AuthRepositoryImpl final : public domain::AuthRepository {
public:
    using DeviceInfoReader = std::function<QCoro::Task<core::DeviceInfo>()>;

    AuthRepositoryImpl(std::shared_ptr<SharedPreferencesProvider> preferences,
                       std::shared_ptr<AuthApiProvider> authApi,
                       std::shared_ptr<domain::SessionRepository> sessionRepository,
                       std::shared_ptr<domain::UserProvider> userProvider,
                       DeviceInfoReader readDeviceInfo = {});

    QCoro::Task<void> signIn() override;
    QCoro::Task<bool> isAuthorized() override;
    QCoro::Task<void> logOut() override;
    void cancelSignIn() override;
    [[nodiscard]] std::optional<QUrl> signInLink() const override { return _authApi->signInLink(); }
    bool takeSignInNotSavedNotice() override;

private:
    std::shared_ptr<SharedPreferencesProvider> _preferences;
    std::shared_ptr<AuthApiProvider> _authApi;
    std::shared_ptr<domain::SessionRepository> _sessionRepository;
    std::shared_ptr<domain::UserProvider> _userProvider;
    DeviceInfoReader _readDeviceInfo;
    // Counts sessions stored by sign-ins; a sign-out clean-up that outlives a new sign-in leaves
    // its session alone.
    quint64 _sessionGeneration = 0;
    bool _notSavedNoticeGiven = false;
    core::CancellationSource _attempt;
};

}  // namespace velmo::data
