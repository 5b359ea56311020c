// Registers the core services of the pre-authorisation scope.
#pragma once

#include <functional>

namespace velmo::core {

class CoreDI final {
public:
    // `registerUpdates` registers the updater and its use cases, which need AppConfig and live in
    // a library above core: it runs between AppConfig and the connection manager.
    static void setup(const std::function<void()>& registerUpdates = {});
};

}  // namespace velmo::core
