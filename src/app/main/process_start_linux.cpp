#include "app/main/process_start.h"

namespace velmo::app {

void prepareProcess() {
    // Libraries come from the system's paths, set by the loader before main.
}

}  // namespace velmo::app
