// Our own updater: reads the appcast, compares its newest release with the program's version and
// offers a newer one through an UpdatePrompt. Checks on request and on a schedule.
#pragma once

#include "core/auto_update/appcast/appcast.h"
#include "core/auto_update/native_updater.h"
#include "core/auto_update/update_prompt.h"
#include "core/config/limits.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmo::core {

class AppcastUpdater final : public QObject,
                             public NativeUpdater,
                             public std::enable_shared_from_this<AppcastUpdater> {
    Q_OBJECT

public:
    // Gives the prompt at the moment it is needed; null when there is nowhere to show it.
    using PromptProvider = std::function<std::shared_ptr<UpdatePrompt>()>;

    enum class CheckKind { Foreground, Background };
    enum class CheckResult { NoFeed, Busy, Failed, UpToDate, UpdateAvailable };
    Q_ENUM(CheckResult)

    // Must be owned by a std::shared_ptr: checks keep the updater alive while they run.
    explicit AppcastUpdater(PromptProvider promptProvider);

    QCoro::Task<void> setFeedUrl(const QString& feedUrl) override;
    // Starts (or restarts) the background checks; they begin once a feed is set.
    QCoro::Task<void> setScheduledCheckInterval(std::chrono::seconds interval) override;
    QCoro::Task<void> checkForUpdatesInForeground() override;

    // Reads the feed and offers a newer release. A background check does not offer again a
    // version that was already offered in this run. Never throws: failures are logged.
    QCoro::Task<CheckResult> check(CheckKind kind);

    [[nodiscard]] QUrl feedUrl() const { return _feedUrl; }
    void setFeedLimits(ReplyLimits limits) { _feedLimits = limits; }
    // The system version releases' minimums are held against: the kernel's (Windows "10.0.22631",
    // Linux "6.1.0"), unless set (tests).
    void setSystemVersion(QString version) { _systemVersion = std::move(version); }
    [[nodiscard]] static QString currentSystemVersion();
    [[nodiscard]] bool isScheduled() const { return _timer.isActive(); }
    [[nodiscard]] std::chrono::milliseconds scheduledInterval() const {
        return _timer.intervalAsDuration();
    }

Q_SIGNALS:
    void checkFinished(velmo::core::AppcastUpdater::CheckResult result);

private:
    static QCoro::Task<void> runCheck(std::shared_ptr<AppcastUpdater> self, CheckKind kind);
    QCoro::Task<CheckResult> checkFeed(CheckKind kind);
    void updateSchedule();

    PromptProvider _promptProvider;
    QNetworkAccessManager _network;
    QTimer _timer;
    QUrl _feedUrl;
    ReplyLimits _feedLimits = limits::updateFeed;
    bool _intervalSet = false;
    bool _checking = false;
    QSet<QString> _offeredVersions;
    QString _systemVersion = currentSystemVersion();
};

}  // namespace velmo::core
