// What the process settles for itself before anything else runs, each platform its own way:
// process_start_linux.cpp or process_start_windows.cpp beside it answers.
#pragma once

namespace velmo::app {

// Called first thing in main, before the log, the crash handler and Qt start.
void prepareProcess();

}  // namespace velmo::app
