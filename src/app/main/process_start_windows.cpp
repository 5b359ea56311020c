#include "app/main/process_start.h"
#include "app/windows/library_search.h"

#include <cstdio>

namespace velmo::app {

void prepareProcess() {
    if (!windows::restrictLibrarySearch()) {
        // Too early for the log; the program still runs, with Windows' default search.
        std::fputs("The library search path could not be restricted\n", stderr);
    }
}

}  // namespace velmo::app
