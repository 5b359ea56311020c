// Registers the connection picture of the signed-in session.
#pragma once

namespace velmo::data {

struct ConnectionDI {
    // Needs the streaming connection's registration (WebSocketsDI) in the same scope.
    static void setup();
};

}  // namespace velmo::data
