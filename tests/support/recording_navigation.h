// Navigation that only counts where it was asked to go.
#pragma once

#include "domain/auth/auth_navigation.h"

namespace velmo::test {

class RecordingNavigation final : public domain::AuthNavigation {
public:
    QCoro::Task<void> goToAuthZone() override {
        ++homePages;
        co_return;
    }
    QCoro::Task<void> goToNonAuthZone() override {
        ++signInPages;
        co_return;
    }
    int homePages = 0;
    int signInPages = 0;
};

}  // namespace velmo::test
