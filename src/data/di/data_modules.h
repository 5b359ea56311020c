// Registration modules of the data layer, one per feature; DataDI runs them in table order.
#pragma once

namespace velmo::data {

struct KeycloakDI {
    static void setup();
};

struct SessionDI {
    static void setup();
};

struct AuthDI {
    static void setupPreAuth();
    static void setupPostAuth();
};

struct UserDI {
    static void setupPreAuth();
    static void setupPostAuth();
};

}  // namespace velmo::data
