// Switching between the signed-out and the signed-in zone, as the domain sees it (the router
// implements it).
#pragma once

#include <QCoroTask>

namespace velmo::domain {

class AuthNavigation {
public:
    virtual ~AuthNavigation() = default;
    // Replaces the whole page stack by the home page.
    virtual QCoro::Task<void> goToAuthZone() = 0;
    // Replaces the whole page stack by the sign-in page.
    virtual QCoro::Task<void> goToNonAuthZone() = 0;
};

}  // namespace velmo::domain
