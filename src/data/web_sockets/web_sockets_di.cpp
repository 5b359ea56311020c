#include "data/web_sockets/web_sockets_di.h"

#include "core/di/service_locator.h"
#include "data/web_sockets/server_pod_web_socket_provider.h"

namespace velmo::data {

void WebSocketsDI::setup() {
    core::getIt()
        .registerSingletonWithDependencies<ServerPodWebSocketProvider, ServerPodClientProvider>(
            [] {
                return std::make_shared<ServerPodWebSocketProvider>(
                    core::getIt().get<core::InternetConnectionManager>(),
                    core::getIt().get<ServerPodClientProvider>());
            },
            [](ServerPodWebSocketProvider& provider) { provider.dispose(); });
}

}  // namespace velmo::data
