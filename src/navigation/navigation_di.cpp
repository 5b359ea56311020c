#include "navigation/navigation_di.h"

#include "core/di/service_locator.h"
#include "navigation/app_router.h"

namespace velmo::navigation {

void NavigationDI::setup() {
    auto router = std::make_shared<AppRouter>();
    core::getIt().registerSingleton<AppRouter>(router);
    // The same router, as the domain layer asks for it.
    core::getIt().registerSingleton<domain::AuthNavigation>(router);
}

}  // namespace velmo::navigation
