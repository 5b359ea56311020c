// Google sign-in in the system browser, and the Google half of sign-in and sign-out.
#pragma once

#include "core/platform/google_sign_in/google_desktop_sign_in.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velmo::data {

class GoogleSignInProvider {
public:
    virtual ~GoogleSignInProvider() = default;
    // Nothing when the employee cancels in the browser; OperationCancelledException when the
    // attempt is called off or gets no answer in time.
    virtual QCoro::Task<std::optional<core::GoogleAccount>> signIn() = 0;
    virtual QCoro::Task<void> signOut() = 0;
    // Calls off the running attempt, if any.
    virtual void cancelSignIn() = 0;
    // The running attempt's address of the consent page, to open in any browser.
    [[nodiscard]] virtual std::optional<QUrl> signInLink() const { return std::nullopt; }
};

class GoogleSignInProviderImpl final : public GoogleSignInProvider {
public:
    explicit GoogleSignInProviderImpl(core::GoogleSignInConfig config,
                                      std::shared_ptr<core::BrowserLauncher> browser = nullptr);

    // Registers the sign-in facility with the client identifier; no scopes beyond the default
    // identity ones.
    QCoro::Task<void> initialise();
    QCoro::Task<std::optional<core::GoogleAccount>> signIn() override;
    QCoro::Task<void> signOut() override;
    void cancelSignIn() override;
    [[nodiscard]] std::optional<QUrl> signInLink() const override {
        return _googleSignIn ? _googleSignIn->signInLink() : std::nullopt;
    }

private:
    core::GoogleSignInConfig _config;
    std::shared_ptr<core::BrowserLauncher> _browser;
    std::unique_ptr<core::GoogleDesktopSignIn> _googleSignIn;
};

class AuthApiProvider {
public:
    virtual ~AuthApiProvider() = default;
    // Signs any previous account out first, so the browser always asks again.
    virtual QCoro::Task<std::optional<core::GoogleAccount>> signIn() = 0;
    virtual QCoro::Task<void> logOut() = 0;
    virtual void cancelSignIn() = 0;
    [[nodiscard]] virtual std::optional<QUrl> signInLink() const { return std::nullopt; }
};

class AuthApiProviderImpl final : public AuthApiProvider {
public:
    explicit AuthApiProviderImpl(std::shared_ptr<GoogleSignInProvider> google)
        : _google(std::move(google)) {}

    QCoro::Task<std::optional<core::GoogleAccount>> signIn() override;
    QCoro::Task<void> logOut() override { return _google->signOut(); }
    void cancelSignIn() override { _google->cancelSignIn(); }
    [[nodiscard]] std::optional<QUrl> signInLink() const override { return _google->signInLink(); }

private:
    std::shared_ptr<GoogleSignInProvider> _google;
};

}  // namespace velmo::data
