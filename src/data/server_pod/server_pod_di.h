// Registers the backend access of the pre-authorisation scope: key manager, client provider and
// the typed calls, each created once its dependency is ready.
#pragma once

namespace velmo::data {

class ServerPodDI final {
public:
    // Needs a StoredSessionReader (the local session store) and the ErrorHandler.
    static void setup();
};

}  // namespace velmo::data
