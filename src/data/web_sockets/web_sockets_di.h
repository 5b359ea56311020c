// Registers the streaming connection of the signed-in session.
#pragma once

namespace velmo::data {

struct WebSocketsDI {
    // First of the authorised scope's registrations; popping the scope closes the connection.
    static void setup();
};

}  // namespace velmo::data
