#include "core/async/tasks.h"

#include "core/async/detached_tasks.h"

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
        qWarning().noquote() << "Background task" << what << "failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "Background task" << what << "failed";
    }
}

}  // namespace

int unfinishedDetachedTasks() {
    return unfinished;
}

void runDetached(QCoro::Task<void> task, const char* what) {
    // Dropping the returned task detaches it; the coroutine frees itself when it finishes.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

}  // namespace velmo::core
