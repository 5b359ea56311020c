// Runs blocking work on the thread pool and resumes on the calling thread with its result.
// (QCoro 0.8's own QFuture awaiter destroys the task's captures twice, so it is avoided.)
#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

namespace velmo::core {

template <class F>
auto runInBackground(F work) -> QCoro::Task<std::invoke_result_t<F>> {
    using Result = std::invoke_result_t<F>;
    QFutureWatcher<Result> watcher;
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    co_await qCoro(&watcher, &QFutureWatcher<Result>::finished);
    if constexpr (!std::is_void_v<Result>) {
        co_return watcher.future().result();  // rethrows what the work threw
    } else {
        watcher.future().waitForFinished();
    }
}

}  // namespace velmo::core
