#include "data/web_sockets/web_socket_endpoint.h"

namespace velmo::data {

core::Stream<protocol::StreamMessage> WebSocketEndpoint::onChanged() {
    _isObserved = true;
    return _latestMessage.stream();
}

void WebSocketEndpoint::setUpListener() {
    if (!_isObserved) {
        return;
    }
    _latestMessage.add(protocol::StreamMessage());
    auto* latest = &_latestMessage;
    _messages = _endpointRef.messages().listen(
        [latest](const protocol::StreamMessage& message) { latest->add(message); });
}

void WebSocketEndpoint::reset() {
    _messages.cancel();
    _endpointRef.resetMessages();
}

void WebSocketEndpoint::dispose() {
    _messages.cancel();
    _latestMessage.close();
}

}  // namespace velmo::data
