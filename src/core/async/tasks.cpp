#include "core/async/tasks.h"

#include "core/async/detached_tasks.h"
#include "core/logging/log_categories.h"
#include "core/utilities/log_text.h"

#include <QCoroTimer>
#include <QDebug>
#include <QTimer>

#include <exception>

namespace velmo::core {

QCoro::Task<void> delay(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % early
    timer.start(duration);
    co_await timer;
}

namespace {

int unfinished = 0;

QCoro::Task<void> guarded(QCoro::Task<void> task, const char* what) {
    ++unfinished;
    struct Finished {
        ~Finished() { --unfinished; }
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
                throw;
            }
            *finished = true;
            wake->start(0);
        }(std::move(task), wake, finished),
        what);
    if (!*finished) {
        wake->start(limit);
        co_await *wake;
    }
    co_return *finished;
}

int unfinishedDetachedTasks() {
    return unfinished;
}

void runDetached(QCoro::Task<void> task, const char* what) {
    // Dropping the returned task detaches it; the coroutine frees itself when it finishes.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

}  // namespace velmo::core
