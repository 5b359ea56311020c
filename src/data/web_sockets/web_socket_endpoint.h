// Relays the messages pushed to one backend endpoint as a stream that replays the latest one.
#pragma once

#include "core/async/stream.h"
#include "rpc/rpc_client.h"

#include <any>

namespace velmo::data {

class WebSocketEndpoint final {
public:
    explicit WebSocketEndpoint(rpc::RpcEndpointRef& endpointRef) : _endpointRef(endpointRef) {}

    // The latest decoded message, empty when there is none yet; marks the endpoint as observed.
    [[nodiscard]] core::Stream<std::any> onChanged();
    // For a new connection: publishes "none", then every message pushed on it.
    void setUpListener();
    // Ends the current connection's message stream.
    void reset();
    void dispose();

    [[nodiscard]] bool isObserved() const { return _isObserved; }

private:
    rpc::RpcEndpointRef& _endpointRef;
    core::ReplayStream<std::any> _latestMessage{std::any{}};
    core::Subscription _messages;
    bool _isObserved = false;
};

}  // namespace velmo::data
