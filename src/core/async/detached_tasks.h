// What is left of the work started with runDetached (core/async/tasks.h).
#pragma once

namespace velmo::core {

// Detached tasks that have not finished yet. One still suspended when the program ends is never
// freed, so whoever ends a run lets these finish first.
[[nodiscard]] int unfinishedDetachedTasks();

}  // namespace velmo::core
