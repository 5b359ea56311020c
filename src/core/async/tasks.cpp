/*
 * Runs coroutines that nobody awaits, and waits for time to pass or for such work to end. Each
 * detached task goes through guarded(), which keeps the count of unfinished tasks and wakes the
 * listed waiters as it ends. The count and the list are plain globals without locking, so these
 * functions belong on one thread.
 */
#include "core/async/tasks.h"

#include "core/async/detached_tasks.h"
#include "core/async/next_emission.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"

#include <QCoroTimer>
#include <QDebug>
#include <QTimer>

#include <exception>
#include <vector>

namespace velmo::core {

QCoro::Task<void> delay(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % early
    timer.start(duration);
    co_await timer;
}

QCoro::Task<void> delay(std::chrono::milliseconds duration, const Clock& clock) {
    QTimer wake;
    wake.setSingleShot(true);
    // The clock's callback only starts the wake timer. Resuming the coroutine directly would let
    // it end, and destroy this timer, while the timer's own callback is still running.
    const auto timer = clock.startTimer(duration, [&wake] { wake.start(0); });
    co_await NextEmission(&wake, &QTimer::timeout);
}

namespace {

int unfinished = 0;

// Someone waiting for the detached tasks to come down to `others`; `wake` fires once for it.
struct Waiter {
    int others = 0;
    QTimer wake;
};
// Points into the frames of suspended detachedTasksFinish() calls; each call removes its entry
// before its Waiter is destroyed.
std::vector<Waiter*> waiters;

void wake(Waiter& waiter) {
    if (!waiter.wake.isActive()) {
        waiter.wake.start(0);
    }
}

QCoro::Task<void> guarded(QCoro::Task<void> task, const char* what) {
    ++unfinished;
    // The destructor runs after the catch blocks, so a failure is logged before the count drops.
    // With others = 1 and three tasks unfinished, the first end leaves 2 and wakes nobody; the
    // second leaves 1 and wakes the waiter.
    struct Finished {
        ~Finished() {
            --unfinished;
            for (Waiter* waiter : waiters) {
                if (unfinished <= waiter->others) {
                    wake(*waiter);
                }
            }
        }
    } finished;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        // A failure's text may quote a server.
        qCWarning(lcApp).noquote()
            << "Background task" << what
            << "failed:" << logSafe(QString::fromUtf8(error.what()), limits::loggedFailure);
    } catch (...) {
        qCWarning(lcApp).noquote() << "Background task" << what << "failed";
    }
}

}  // namespace

QCoro::Task<bool> finishesWithin(QCoro::Task<void> task, std::chrono::milliseconds limit,
                                 const char* what) {
    // One timer wakes the waiter: at once when the task ends, else at the limit.
    auto wake = std::make_shared<QTimer>();
    wake->setSingleShot(true);
    auto finished = std::make_shared<bool>(false);
    runDetached(
        [](QCoro::Task<void> task, std::shared_ptr<QTimer> wake,
           std::shared_ptr<bool> finished) -> QCoro::Task<void> {
            auto running = std::move(task);
            try {
                co_await std::move(running);
            } catch (...) {
                *finished = true;
                wake->start(0);
                // Rethrown so that guarded() logs it. The caller still gets true, because a failed
                // task has finished too.
                throw;
            }
            *finished = true;
            wake->start(0);
        }(std::move(task), wake, finished),
        what);
    // A task that ended without suspending has already set the flag. Starting the timer again here
    // would replace its zero timeout with the full limit.
    if (!*finished) {
        wake->start(limit);
        co_await *wake;
    }
    co_return *finished;
}

int unfinishedDetachedTasks() {
    return unfinished;
}

QCoro::Task<bool> detachedTasksFinish(int others, std::chrono::milliseconds limit,
                                      const Clock& clock) {
    if (unfinished <= others) {
        co_return true;
    }
    Waiter waiter;
    waiter.others = others;
    waiter.wake.setSingleShot(true);
    waiters.push_back(&waiter);
    struct Listed {
        Waiter* waiter;
        ~Listed() { std::erase(waiters, waiter); }
    } listed{&waiter};
    const auto atLimit = clock.startTimer(limit, [&waiter] { wake(waiter); });
    co_await NextEmission(&waiter.wake, &QTimer::timeout);
    // Counted afresh, since the wake may come from the limit, or new tasks may have started after
    // it was queued.
    co_return unfinished <= others;
}

void runDetached(QCoro::Task<void> task, const char* what) {
    // Dropping the returned task detaches it; the coroutine frees itself when it finishes.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

}  // namespace velmo::core
