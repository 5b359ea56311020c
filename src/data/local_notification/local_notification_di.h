// Registers the desktop notifications service in the authorised scope, over the
// DesktopNotifications that the application registered before sign-in.
#pragma once

namespace velmo::data {

class LocalNotificationDI final {
public:
    // An asynchronous singleton, ready once its set-up has run (successfully or not).
    static void setup();
};

}  // namespace velmo::data
