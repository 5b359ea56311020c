// Relays the messages pushed to one backend endpoint as a stream that replays the latest one.
#pragma once

#include "core/async/stream.h"
#include "protocol/stream_message.h"

namespace velmo::data {

class WebSocketEndpoint final {
public:
    explicit WebSocketEndpoint(protocol::StreamEndpointRef& endpointRef)
        : _endpointRef(endpointRef) {}

    // The latest decoded message, std::monostate when there is none yet; marks the endpoint as
    // observed.
    [[nodiscard]] core::Stream<protocol::StreamMessage> onChanged();
    // For a new connection: publishes "none", then every message pushed on it.
    void setUpListener();
    // Ends the current connection's message stream.
    void reset();
    void dispose();

    [[nodiscard]] bool isObserved() const { return _isObserved; }

private:
    protocol::StreamEndpointRef& _endpointRef;
    core::ReplayStream<protocol::StreamMessage> _latestMessage{protocol::StreamMessage()};
    core::Subscription _messages;
    bool _isObserved = false;
};

}  // namespace velmo::data
