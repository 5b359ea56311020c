// Coroutine conventions: every asynchronous operation is a QCoro::Task. Work that is started and
// not awaited goes through runDetached, which logs (never rethrows) a failure nobody waits for.
#pragma once

#include <QCoroTask>

#include <chrono>

namespace velmo::core {

class Clock;

// Resumes after `duration` of event-loop time.
QCoro::Task<void> delay(std::chrono::milliseconds duration);
// Resumes after `duration` on `clock`, which must outlive the wait (a test's clock moves only
// when the test moves it).
QCoro::Task<void> delay(std::chrono::milliseconds duration, const Clock& clock);

// Lets the task run to completion on its own. `what` names it in the log if it fails.
void runDetached(QCoro::Task<void> task, const char* what);

// Waits for `task` at most `limit`: true when it finished in time. A task still running at the
// limit goes on by itself (its failure is logged with `what`).
QCoro::Task<bool> finishesWithin(QCoro::Task<void> task, std::chrono::milliseconds limit,
                                 const char* what);

}  // namespace velmo::core
