// Registers the desktop notifications service in the authorised scope.
#pragma once

namespace velmo::data {

class LocalNotificationDI final {
public:
    // An asynchronous singleton, ready once its set-up has run (successfully or not).
    static void setup();
};

}  // namespace velmo::data
