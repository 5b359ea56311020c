// The first decision of every run: set up and check for updates, then go home if the stored
// session is still good, else to the sign-in page.
#pragma once

#include "core/bloc/bloc.h"
#include "core/di/scope/app_scopes.h"
#include "domain/auth/auth_navigation.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "update/update_use_cases.h"

#include <memory>
#include <variant>

namespace velmo::pages {

struct SplashInit {};
using SplashEvent = std::variant<SplashInit>;

// The page never changes.
struct SplashState {};

class SplashBloc final : public core::Bloc<SplashEvent, SplashState> {
public:
    struct Dependencies {
        std::shared_ptr<update::IsAutoUpdateSupportedUseCase> isAutoUpdateSupported;
        std::shared_ptr<update::SetupAutoUpdateUseCase> setupAutoUpdate;
        std::shared_ptr<update::CheckUpdateUseCase> checkUpdate;
        std::shared_ptr<domain::IsAuthorizedUseCase> isAuthorized;
        std::shared_ptr<core::AppScopes> appScopes;
        std::shared_ptr<domain::AuthNavigation> router;
    };

    // Created through create(): Init is sent at once and needs shared ownership.
    explicit SplashBloc(Dependencies dependencies);

    // Takes everything from the locator and starts deciding.
    [[nodiscard]] static std::shared_ptr<SplashBloc> create();
    [[nodiscard]] static std::shared_ptr<SplashBloc> create(Dependencies dependencies);

private:
    QCoro::Task<void> onInit();

    Dependencies _deps;
};

}  // namespace velmo::pages
