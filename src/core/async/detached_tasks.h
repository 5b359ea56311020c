// What is left of the work started with runDetached (core/async/tasks.h).
#pragma once

#include "core/utilities/clock.h"

#include <QCoroTask>

#include <chrono>

namespace velmo::core {

// Detached tasks that have not finished yet. One still suspended when the program ends is never
// freed, so whoever ends a run lets these finish first.
[[nodiscard]] int unfinishedDetachedTasks();

// Resumes as soon as at most `others` detached tasks are unfinished (the last one to finish
// releases it), or once `limit` has passed on `clock`: true in the first case.
QCoro::Task<bool> detachedTasksFinish(int others, std::chrono::milliseconds limit,
                                      const Clock& clock);

}  // namespace velmo::core
