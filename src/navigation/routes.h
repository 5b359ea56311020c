// The program's pages, in declaration order; the one with path "/" is the initial route.
#pragma once

#include <array>
#include <string_view>

namespace velmo::navigation {

enum class Route { splash, signIn, home };

struct RouteInfo {
    Route route;
    std::string_view name;
    std::string_view path;
};

inline constexpr std::array<RouteInfo, 3> routes{{
    {Route::splash, "SplashRoute", "/"},
    {Route::signIn, "SignInRoute", "/sign-in-screen"},
    {Route::home, "HomeRoute", "/home-screen"},
}};

[[nodiscard]] constexpr const RouteInfo& routeInfo(Route route) {
    for (const auto& info : routes) {
        if (info.route == route) {
            return info;
        }
    }
    return routes.front();
}

[[nodiscard]] constexpr Route initialRoute() {
    for (const auto& info : routes) {
        if (info.path == "/") {
            return info.route;
        }
    }
    return routes.front().route;
}

}  // namespace velmo::navigation
