// Signing the employee in and out, and the start-up question "still signed in?".
#pragma once

#include <QCoroTask>

namespace velmo::domain {

class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    [[nodiscard]] virtual QCoro::Task<void> signIn() = 0;
    // Never fails: any failure reads as "not signed in".
    [[nodiscard]] virtual QCoro::Task<bool> isAuthorized() = 0;
    // The background clean-up of a sign-out: sessions ended, store cleared, Google signed out.
    [[nodiscard]] virtual QCoro::Task<void> logOut() = 0;
};

}  // namespace velmo::domain
