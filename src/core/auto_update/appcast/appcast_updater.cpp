/*
 * Looks in an appcast feed for a release newer than the running program, on a timer or on request,
 * and shows a prompt or logs the find. Both routes lead through check(), which admits one check at
 * a time and reports its outcome, to checkFeed(), which downloads, selects and compares. The timer
 * starts once a feed address and an interval are both set, in either order. Checks hold a shared
 * pointer to the updater, so it must be owned by a std::shared_ptr before one starts.
 */
#include "core/auto_update/appcast/appcast_updater.h"

#include "core/async/delete_later.h"
#include "core/async/tasks.h"
#include "core/managers/package_info_manager.h"
#include "core/network/network_access.h"
#include "core/network/reply_guard.h"
#include "core/network/url_policy.h"
#include "core/utilities/log_text.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QNetworkReply>
#include <QSysInfo>

namespace velmo::core {

using namespace Qt::StringLiterals;

AppcastUpdater::AppcastUpdater(PromptProvider promptProvider)
    : _promptProvider(std::move(promptProvider)) {
    prepareNetworkAccess(_network);
    _timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // shared_from_this() is called at the tick, not in the constructor, where no shared owner
        // exists yet and it would throw.
        runDetached(runCheck(shared_from_this(), CheckKind::Background), "scheduled update check");
    });
}

QString AppcastUpdater::currentSystemVersion() {
    // The leading dotted number only: Linux adds the distribution's build ("6.1.0-13-amd64").
    const QString kernel = QSysInfo::kernelVersion();
    qsizetype end = 0;
    // The example above gives "6.1.0". A text such as "5.10.x" leaves "5.10.", and the next loop
    // drops the final dot; a text that starts with a letter gives an empty version.
    while (end < kernel.size() && (kernel.at(end).isDigit() || kernel.at(end) == u'.')) {
        ++end;
    }
    QString version = kernel.left(end);
    while (version.endsWith(u'.')) {
        version.chop(1);
    }
    return version;
}

QCoro::Task<void> AppcastUpdater::setFeedUrl(const QString& feedUrl) {
    const QUrl url(feedUrl, QUrl::StrictMode);
    // Tested before the assignment, so a refused address leaves the former feed and its schedule
    // as they were.
    if (!isAllowedWebUrl(url)) {
        throw std::invalid_argument("Update feed address must be an https address");
    }
    _feedUrl = url;
    updateSchedule();
    co_return;
}

QCoro::Task<void> AppcastUpdater::setScheduledCheckInterval(std::chrono::seconds interval) {
    if (interval <= std::chrono::seconds::zero()) {
        throw std::invalid_argument("Update check interval must be positive");
    }
    _timer.setInterval(interval);
    _intervalSet = true;
    updateSchedule();
    co_return;
}

QCoro::Task<void> AppcastUpdater::checkForUpdatesInForeground() {
    // The returned task completes once the check has started; the outcome comes later through
    // checkFinished, which is not emitted when there is no feed or another check is running.
    runDetached(runCheck(shared_from_this(), CheckKind::Foreground), "update check");
    co_return;
}

void AppcastUpdater::updateSchedule() {
    if (_intervalSet && !_feedUrl.isEmpty()) {
        // Starting a running timer begins its interval anew, so a changed address or interval puts
        // the next tick a full interval away.
        _timer.start();
    }
}

// The self parameter lives in the coroutine's frame and keeps the updater alive until the check
// ends, even if its other owners let go.
QCoro::Task<void> AppcastUpdater::runCheck(std::shared_ptr<AppcastUpdater> self, CheckKind kind) {
    co_await self->check(kind);
}

QCoro::Task<AppcastUpdater::CheckResult> AppcastUpdater::check(CheckKind kind) {
    if (_feedUrl.isEmpty()) {
        co_return CheckResult::NoFeed;
    }
    // One check at a time: a scheduled tick during a slow foreground check is dropped.
    if (_checking) {
        co_return CheckResult::Busy;
    }
    _checking = true;
    CheckResult result = CheckResult::Failed;
    try {
        result = co_await checkFeed(kind);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Update check failed:"
                             << logSafe(QString::fromUtf8(error.what()), limits::loggedFailure);
    }
    // Cleared before the signal, so a directly connected slot can start another check.
    _checking = false;
    Q_EMIT checkFinished(result);
    co_return result;
}

QCoro::Task<AppcastUpdater::CheckResult> AppcastUpdater::checkFeed(CheckKind kind) {
    // A copy, because setFeedUrl() may replace the member while this coroutine is suspended, and
    // the warnings below should name the address that was fetched.
    const QUrl feedUrl = _feedUrl;
    QNetworkRequest request(feedUrl);
    const LaterDeleted<QNetworkReply> reply(_network.get(request));
    ReplyGuard guard(reply.get(), _feedLimits);
    co_await reply.get();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (guard.breach() != ReplyGuard::Breach::none) {
        qWarning().noquote() << "Update feed" << feedUrl.toDisplayString()
                             << "could not be read:" << guard.breachText();
        co_return CheckResult::Failed;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // The address is public configuration; the answer's body is never logged.
        qWarning().noquote() << "Update feed" << feedUrl.toDisplayString()
                             << "could not be read:" << status << logSafe(reply->errorString());
        co_return CheckResult::Failed;
    }
    int items = 0;
    // The item count is kept apart from the releases so that an empty feed, which is no failure,
    // can be told from one whose entries were all unusable.
    const auto releases = Appcast::parse(guard.takeBody(), &items);
    if (items == 0) {
        co_return CheckResult::UpToDate;  // nothing published yet
    }
    if (releases.empty()) {
        qWarning().noquote() << "Update feed" << feedUrl.toDisplayString()
                             << "lists no usable release";
        co_return CheckResult::Failed;
    }
    const auto latest = Appcast::latest(releases, _systemVersion);
    if (!latest) {
        co_return CheckResult::UpToDate;  // every release wants a newer system than this one
    }

    const AppInfo app = co_await PackageInfoManager::getAppInfo();
    const auto comparison = Appcast::compareWithProgram(*latest, app.version, app.buildNumber);
    if (!comparison) {
        qWarning().noquote() << "Update check: the program's version" << app.version
                             << "is not a dotted version";
        co_return CheckResult::Failed;
    }
    // Zero means the program is the latest release, and a negative result means it is newer than
    // the feed.
    if (*comparison <= 0) {
        co_return CheckResult::UpToDate;
    }
    // A scheduled check offers a version once in this object's lifetime. If 2.1 was already
    // offered, the next tick that finds 2.1 stays quiet but still reports an update, while a
    // foreground check offers it again.
    if (kind == CheckKind::Background && _offeredVersions.contains(latest->version)) {
        co_return CheckResult::UpdateAvailable;
    }
    // Remembered even when there is no prompt, so scheduled checks don't log the same version at
    // every tick.
    _offeredVersions.insert(latest->version);
    if (auto prompt = _promptProvider ? _promptProvider() : nullptr) {
        prompt->showUpdate(*latest, app.version);
    } else {
        qInfo().noquote() << "Version" << logSafe(latest->displayVersion) << "is available";
    }
    co_return CheckResult::UpdateAvailable;
}

}  // namespace velmo::core
