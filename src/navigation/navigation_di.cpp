#include "navigation/navigation_di.h"

#include "core/di/service_locator.h"
#include "navigation/app_router.h"

namespace velmo::navigation {

void NavigationDI::setup() {
    core::getIt().registerSingleton<AppRouter>(std::make_shared<AppRouter>());
}

}  // namespace velmo::navigation
