// Where this process finds the libraries it loads by name: its own folder and System32 only,
// never the current folder or the folders on PATH, which others may be able to write to.
#pragma once

namespace velmo::app::windows {

// Set once at start, before anything loads a library by name. False when Windows refused.
[[nodiscard]] bool restrictLibrarySearch();

}  // namespace velmo::app::windows
