#include "data/auth/google_sign_in_provider.h"

#include "core/async/tasks.h"

#include <stdexcept>

namespace velmo::data {

GoogleSignInProviderImpl::GoogleSignInProviderImpl(core::GoogleSignInConfig config,
                                                   std::shared_ptr<core::BrowserLauncher> browser)
    : _config(std::move(config)), _browser(std::move(browser)) {}

QCoro::Task<void> GoogleSignInProviderImpl::initialise() {
    _googleSignIn = std::make_unique<core::GoogleDesktopSignIn>(_config, _browser);
    co_return;
}

QCoro::Task<std::optional<core::GoogleAccount>> GoogleSignInProviderImpl::signIn() {
    if (!_googleSignIn) {
        throw std::logic_error("Google sign-in is not initialised");
    }
    // Sign-out takes effect first; each sign-in has its own browser round trip.
    core::runDetached(_googleSignIn->signOut(), "Google sign-out");
    auto signIn = _googleSignIn->signIn();
    co_return co_await std::move(signIn);
}

QCoro::Task<void> GoogleSignInProviderImpl::signOut() {
    if (_googleSignIn) {
        auto signOut = _googleSignIn->signOut();
        co_await std::move(signOut);
    }
}

void GoogleSignInProviderImpl::cancelSignIn() {
    if (_googleSignIn) {
        _googleSignIn->cancel();
    }
}

QCoro::Task<std::optional<core::GoogleAccount>> AuthApiProviderImpl::signIn() {
    auto signOut = _google->signOut();
    co_await std::move(signOut);
    auto signIn = _google->signIn();
    co_return co_await std::move(signIn);
}

}  // namespace velmo::data
