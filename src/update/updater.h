// The program's updater: reads this platform's appcast below the configured base address at
// every start and every hour, offers a newer release through the UpdatePrompt, and, once the
// employee agrees, downloads the installer, checks its signature and starts it.
#pragma once

#include "core/config/limits.h"
#include "core/network/network_access.h"
#include "core/utilities/clock.h"
#include "update/appcast/appcast.h"
#include "update/installer_launch.h"
#include "update/update_prompt.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::update {

class Updater final : public QObject,
                      public UpdateInstallation,
                      public std::enable_shared_from_this<Updater> {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds checkInterval{3600};

    // Gives the prompt at the moment it is needed; null when there is nowhere to show it.
    using PromptProvider = std::function<std::shared_ptr<UpdatePrompt>()>;

    enum class CheckKind { Foreground, Background };
    enum class CheckResult { NoFeed, Busy, Failed, UpToDate, UpdateAvailable };
    Q_ENUM(CheckResult)

    // Must be owned by a std::shared_ptr: checks keep the updater alive while they run.
    // `publicKey` is the base64 release-signing key; an empty `feedBaseUrl` turns updates off.
    // `clock` dates the clean-up of old downloads.
    Updater(QString feedBaseUrl, const QString& publicKey, PromptProvider promptProvider,
            std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    [[nodiscard]] QString feedBaseUrl() const { return _feedBaseUrl; }
    // Points at this platform's feed below the base and starts the hourly checks. Throws
    // std::invalid_argument when the base does not parse or the feed is not an https address.
    void setUp();
    // Starts a check whose findings are shown, without waiting for it.
    void checkInForeground();
    // Reads the feed and offers a newer release. A background check does not offer again a
    // version that was already offered in this run. Never throws: failures are logged.
    QCoro::Task<CheckResult> check(CheckKind kind);

    [[nodiscard]] ReleaseDownload* download(const AppcastRelease& release,
                                            QObject* parent) override;
    [[nodiscard]] bool install(ReleaseDownload& download, QString* error) override;

    [[nodiscard]] QUrl feedUrl() const { return _feedUrl; }
    [[nodiscard]] bool isScheduled() const { return _timer.isActive(); }
    [[nodiscard]] std::chrono::milliseconds scheduledInterval() const {
        return _timer.intervalAsDuration();
    }
    // Starts a checked installer on its own; false with the error set when it could not.
    // The started installer's process id, or nothing with `error` set.
    using InstallerStarter =
        std::function<std::optional<qint64>(const QString& file, QString* error)>;

    // Tests: a smaller feed limit, another system version, another folder for downloads, a
    // starter that records what it is handed.
    void setFeedLimits(core::ReplyLimits feedLimits) { _feedLimits = feedLimits; }
    void setSystemVersion(QString version) { _systemVersion = std::move(version); }
    void setDownloadFolderRoot(QString root) { _downloadRoot = std::move(root); }
    void setInstallerStarter(InstallerStarter starter) { _startInstaller = std::move(starter); }
    // The kernel's version, which releases' minimums are held against (Windows "10.0.22631",
    // Linux "6.1.0").
    [[nodiscard]] static QString currentSystemVersion();
    // Where installers are downloaded: a folder of this user's cache that only they may enter.
    [[nodiscard]] static QString defaultDownloadRoot();
    [[nodiscard]] QString downloadRoot() const { return _downloadRoot; }

Q_SIGNALS:
    void checkFinished(velmo::update::Updater::CheckResult result);

private:
    static QCoro::Task<void> runCheck(std::shared_ptr<Updater> self, CheckKind kind);
    QCoro::Task<CheckResult> checkFeed(CheckKind kind);
    void removeOldDownloads() const;

    QString _feedBaseUrl;
    QByteArray _publicKey;
    PromptProvider _promptProvider;
    std::shared_ptr<const core::Clock> _clock;
    core::NetworkAccessManager _network;
    QTimer _timer;
    QUrl _feedUrl;
    core::ReplyLimits _feedLimits = core::limits::updateFeed;
    bool _checking = false;
    bool _toldNoFeed = false;
    QSet<QString> _offeredVersions;
    QString _systemVersion = currentSystemVersion();
    QString _downloadRoot;
    InstallerStarter _startInstaller = &InstallerLaunchPlan::start;
};

}  // namespace velmo::update
