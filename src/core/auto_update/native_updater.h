// The updater behind AutoUpdateProvider: the three operations the program relies on.
#pragma once

#include <QCoroTask>
#include <QUrl>

#include <chrono>

namespace velmo::core {

class NativeUpdater {
public:
    virtual ~NativeUpdater() = default;

    virtual QCoro::Task<void> setFeedUrl(const QString& feedUrl) = 0;
    virtual QCoro::Task<void> setScheduledCheckInterval(std::chrono::seconds interval) = 0;
    // Starts a check whose findings are shown to the employee; completes once it has started,
    // so a slow feed never holds up the caller.
    virtual QCoro::Task<void> checkForUpdatesInForeground() = 0;
};

}  // namespace velmo::core
