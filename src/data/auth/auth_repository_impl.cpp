#include "data/auth/auth_repository_impl.h"

#include "core/exception/app_exception.h"
#include "core/platform/device_info/device_info_service.h"
#include "core/utilities/iterable_utils.h"

#include <QDebug>

#include <stdexcept>

namespace velmo::data {

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<SharedPreferencesProvider> preferences,
                                       std::shared_ptr<AuthApiProvider> authApi,
                                       std::shared_ptr<domain::SessionRepository> sessionRepository,
                                       std::shared_ptr<domain::UserProvider> userProvider,
                                       DeviceInfoReader readDeviceInfo)
    : _preferences(std::move(preferences)),
      _authApi(std::move(authApi)),
      _sessionRepository(std::move(sessionRepository)),
      _userProvider(std::move(userProvider)),
      _readDeviceInfo(readDeviceInfo ? std::move(readDeviceInfo)
                                     : DeviceInfoReader(&core::DeviceInfoService::getDeviceInfo)) {}

QCoro::Task<void> AuthRepositoryImpl::signIn() {
    // One attempt at a time: a new one calls off the running one, whose late results are dropped
    // (it ends with OperationCancelledException at its next step and stores nothing more).
    _attempt.cancel();
    _attempt = core::CancellationSource();
    const core::CancellationToken cancelled = _attempt.token();

    // 1. This computer first: when it cannot be identified no browser opens.
    auto readDevice = _readDeviceInfo();
    const core::DeviceInfo deviceInfo = co_await std::move(readDevice);
    cancelled.throwIfCancelled();

    // 2, 3. Google.
    auto google = _authApi->signIn();
    const auto account = co_await std::move(google);
    cancelled.throwIfCancelled();
    if (!account) {
        throw core::GoogleUserEmptyException();
    }
    if (account->accessToken.isEmpty()) {
        throw std::runtime_error("The Google account has no access token");
    }

    // 4. Keycloak and the backend; any failure becomes a plain AppException with its text.
    try {
        auto start = _sessionRepository->startSession(deviceInfo, account->accessToken, cancelled);
        co_await std::move(start);
    } catch (const core::OperationCancelledException&) {
        throw;
    } catch (const std::exception& error) {
        throw core::AppException(QString::fromUtf8(error.what()));
    }
    // Only a session actually stored is kept from a sign-out clean-up still running: one that
    // races a sign-in that then fails clears the old session as it should.
    ++_sessionGeneration;

    // 5. The employee, authorised by the session just stored.
    auto fetch = _userProvider->fetchUser();
    const domain::User user = co_await std::move(fetch);
    cancelled.throwIfCancelled();

    // 6.
    bool stored = false;
    try {
        auto storeUser = _preferences->setUser(user);
        stored = co_await std::move(storeUser);
        if (stored) {
            auto storeFlag = _preferences->setAuthorized();
            stored = co_await std::move(storeFlag);
        }
    } catch (const std::exception&) {
        stored = false;
    }
    if (!stored) {
        throw core::UserDataSaveException();
    }
}

QCoro::Task<bool> AuthRepositoryImpl::isAuthorized() {
    // All three are evaluated, so a stored session is renewed even when the answer is no.
    bool failed = false;
    bool flag = false;
    bool userStored = false;
    bool sessionValid = false;
    try {
        flag = _preferences->isAuthorized();
    } catch (const std::exception&) {
        failed = true;
    }
    try {
        userStored = _preferences->isAllSetForLogin();
    } catch (const std::exception&) {
        failed = true;
    }
    try {
        auto check = _sessionRepository->isSessionValid();
        sessionValid = co_await std::move(check);
    } catch (const std::exception&) {
        failed = true;
    }
    co_return !failed && core::everyTrue(std::vector<bool>{flag, userStored, sessionValid});
}

QCoro::Task<void> AuthRepositoryImpl::logOut() {
    const quint64 generation = _sessionGeneration;
    auto end = _sessionRepository->endSession();
    co_await std::move(end);
    if (generation != _sessionGeneration) {
        co_return;  // signed in again meanwhile: that session and user stay
    }
    auto clear = _preferences->clearSessionInfo();
    co_await std::move(clear);
    if (generation != _sessionGeneration) {
        co_return;
    }
    auto googleLogOut = _authApi->logOut();
    co_await std::move(googleLogOut);
}

void AuthRepositoryImpl::cancelSignIn() {
    _attempt.cancel();
    _authApi->cancelSignIn();
}

bool AuthRepositoryImpl::takeSignInNotSavedNotice() {
    if (!_preferences->isSessionVolatile() || _notSavedNoticeGiven) {
        return false;
    }
    _notSavedNoticeGiven = true;
    return true;
}

}  // namespace velmo::data
