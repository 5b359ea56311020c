// Registers the local session store (ready once its entries are loaded).
#pragma once

namespace velmo::data {

class SharedPreferencesDI final {
public:
    static void setup();
};

}  // namespace velmo::data
