// Registers the router in the pre-authorisation scope.
#pragma once

namespace velmo::navigation {

class NavigationDI final {
public:
    static void setup();
};

}  // namespace velmo::navigation
