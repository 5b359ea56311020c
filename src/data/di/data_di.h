// Registers the data layer's services: the pre-authorisation rows, then the authorised ones.
#pragma once

namespace velmo::data {

class DataDI final {
public:
    static void setupPreAuth();
    static void setupPostAuth();
};

}  // namespace velmo::data
