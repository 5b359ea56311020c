#include "support/test_support.h"

#include "core/async/detached_tasks.h"

namespace velmo::test {

void spinEventLoop(int turns) {
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool finishDetachedTasks(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (core::unfinishedDetachedTasks() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return core::unfinishedDetachedTasks() == 0;
}

QString errorMessage(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

}  // namespace velmo::test
