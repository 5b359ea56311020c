#include "app/windows/library_search.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace velmo::app::windows {

bool restrictLibrarySearch() {
    return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != FALSE;
}

}  // namespace velmo::app::windows
