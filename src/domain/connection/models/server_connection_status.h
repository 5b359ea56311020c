// The state of the streaming connection to the backend as the domain sees it.
#pragma once

#include <QString>

namespace velmo::domain {

enum class ServerConnectionStatus { connected, connecting, disconnected, waitingToRetry };

// "ServerConnectionStatus." followed by the value's name.
[[nodiscard]] QString toText(ServerConnectionStatus status);

}  // namespace velmo::domain
