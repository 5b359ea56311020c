// Registers the core services of the pre-authorisation scope.
#pragma once

namespace velmo::core {

class CoreDI final {
public:
    static void setup();
};

}  // namespace velmo::core
