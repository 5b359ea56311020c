// Signing the employee in and out, and the start-up question "still signed in?".
#pragma once

#include <QCoroTask>
#include <QUrl>

#include <optional>

namespace velmo::domain {

class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    // Ends with core::OperationCancelledException when called off (cancelSignIn, a newer
    // signIn, or no answer from the browser in time); such an attempt stores nothing more.
    [[nodiscard]] virtual QCoro::Task<void> signIn() = 0;
    // Calls off the running sign-in: its browser listener closes at once.
    virtual void cancelSignIn() = 0;
    // The running sign-in's one-time address, for a browser that did not come up by itself;
    // nothing when no sign-in runs.
    [[nodiscard]] virtual std::optional<QUrl> signInLink() const { return std::nullopt; }
    // Never fails: any failure reads as "not signed in".
    [[nodiscard]] virtual QCoro::Task<bool> isAuthorized() = 0;
    // The background clean-up of a sign-out: sessions ended, store cleared, Google signed out.
    [[nodiscard]] virtual QCoro::Task<void> logOut() = 0;
    // True once per run, after a sign-in whose session the credential store could not keep (the
    // next start will ask again): the employee is to be told.
    [[nodiscard]] virtual bool takeSignInNotSavedNotice() = 0;
};

}  // namespace velmo::domain
