// Registers the updater, its repository and the three update use cases.
#pragma once

namespace velmo::update {

class AppUpdateDI final {
public:
    // Needs AppConfig registered first.
    static void setup();
};

}  // namespace velmo::update
