#include "update/updater.h"

#include "core/async/delete_later.h"
#include "core/async/tasks.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"
#include "core/managers/package_info_manager.h"
#include "core/network/network_access.h"
#include "core/network/reply_guard.h"
#include "core/network/url_policy.h"
#include "core/platform/private_folder.h"
#include "update/app_auto_update_helper.h"
#include "update/installer_launch.h"
#include "update/release_download.h"
#include "update/release_manifest.h"
#include "update/release_signature.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QSysInfo>

#include <stdexcept>

namespace velmo::update {

using namespace Qt::StringLiterals;

namespace {

// An installer handed over stays behind for its installer to read; the next download a day
// later clears it away.
constexpr auto keptDownloadAge = std::chrono::hours(24);

}  // namespace

Updater::Updater(QString feedBaseUrl, const QString& publicKey, PromptProvider promptProvider,
                 std::shared_ptr<const core::Clock> clock)
    : _feedBaseUrl(std::move(feedBaseUrl)),
      _publicKey(ReleaseSignature::decodePublicKey(publicKey).value_or(QByteArray())),
      _promptProvider(std::move(promptProvider)),
      _clock(std::move(clock)),
      _downloadRoot(defaultDownloadRoot()) {
    _timer.setTimerType(Qt::VeryCoarseTimer);
    _timer.setInterval(checkInterval);
    connect(&_timer, &QTimer::timeout, this, [this] {
        core::runDetached(runCheck(shared_from_this(), CheckKind::Background),
                          "scheduled update check");
    });
}

QString Updater::defaultDownloadRoot() {
    // Never the shared temporary folder: another user could plant or swap folders there.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/updates"_s;
}

QString Updater::currentSystemVersion() {
    // The leading dotted number only: Linux adds the distribution's build ("6.1.0-13-amd64").
    const QString kernel = QSysInfo::kernelVersion();
    qsizetype end = 0;
    while (end < kernel.size() && (kernel.at(end).isDigit() || kernel.at(end) == u'.')) {
        ++end;
    }
    QString version = kernel.left(end);
    while (version.endsWith(u'.')) {
        version.chop(1);
    }
    return version;
}

void Updater::setUp() {
    const QUrl url = AppAutoUpdateHelper::addFeedFilePathToFeedUrl(_feedBaseUrl);
    if (!core::isAllowedWebUrl(url)) {
        throw std::invalid_argument("Update feed address must be an https address");
    }
    _feedUrl = url;
    _timer.start();
}

void Updater::checkInForeground() {
    core::runDetached(runCheck(shared_from_this(), CheckKind::Foreground), "update check");
}

QCoro::Task<void> Updater::runCheck(std::shared_ptr<Updater> self, CheckKind kind) {
    co_await self->check(kind);
}

QCoro::Task<Updater::CheckResult> Updater::check(CheckKind kind) {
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
        qCWarning(lcUpdate).noquote()
            << "Update check failed:"
            << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
    }
    _checking = false;
    Q_EMIT checkFinished(result);
    co_return result;
}

QCoro::Task<Updater::CheckResult> Updater::checkFeed(CheckKind kind) {
    const QUrl feedUrl = _feedUrl;
    QNetworkRequest request(feedUrl);
    const core::LaterDeleted<QNetworkReply> reply(_network.get(request));
    core::ReplyGuard guard(reply.get(), _feedLimits);
    co_await reply.get();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (guard.breach() != core::ReplyGuard::Breach::none) {
        qCWarning(lcUpdate).noquote() << "Update feed" << feedUrl.toDisplayString()
                                      << "could not be read:" << guard.breachText();
        co_return CheckResult::Failed;
    }
    // The company publishes feeds for the platforms it ships to; a build for another platform
    // simply has no updates, which is said once, not every hour.
    if (status == 404) {
        if (!_toldNoFeed) {
            qCInfo(lcUpdate).noquote()
                << "No update feed is published for this platform at" << feedUrl.toDisplayString();
            _toldNoFeed = true;
        }
        co_return CheckResult::NoFeed;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // The address is public configuration; the answer's body is never logged.
        qCWarning(lcUpdate).noquote()
            << "Update feed" << feedUrl.toDisplayString() << "could not be read:" << status
            << core::logSafe(core::replyErrorText(*reply));
        co_return CheckResult::Failed;
    }
    int items = 0;
    auto releases = Appcast::parse(guard.takeBody(), &items);
    if (items == 0) {
        co_return CheckResult::UpToDate;  // nothing published yet
    }
    // Only installers this system runs: a Linux build is never offered a Windows file.
    std::erase_if(releases, [](const AppcastRelease& release) {
        return !InstallerLaunchPlan::isInstallerFor(release.downloadUrl);
    });
    // Only releases whose signed manifest names them exactly: the version compared below, the
    // file started later and how the release is offered are then the key's word, not the feed
    // host's.
    std::vector<AppcastRelease> signedReleases;
    for (const AppcastRelease& release : releases) {
        QString why;
        if (const auto manifest = ReleaseManifest::verified(release, _publicKey,
                                                            core::currentOperatingSystem(), &why)) {
            signedReleases.push_back(manifest->applyTo(release, feedUrl));
        } else {
            qCWarning(lcUpdate).noquote()
                << "Update feed: version" << core::logSafe(release.displayVersion)
                << "is passed over:" << why;
        }
    }
    releases = std::move(signedReleases);
    if (releases.empty()) {
        qCWarning(lcUpdate).noquote()
            << "Update feed" << feedUrl.toDisplayString() << "lists no usable release";
        co_return CheckResult::Failed;
    }
    const auto latest = Appcast::latest(releases, _systemVersion);
    if (!latest) {
        co_return CheckResult::UpToDate;  // every release wants a newer system than this one
    }

    const core::AppInfo app = co_await core::PackageInfoManager::getAppInfo();
    const auto comparison = Appcast::compareWithProgram(*latest, app.version, app.buildNumber);
    if (!comparison) {
        qCWarning(lcUpdate).noquote()
            << "Update check: the program's version" << app.version << "is not a dotted version";
        co_return CheckResult::Failed;
    }
    if (*comparison <= 0) {
        co_return CheckResult::UpToDate;
    }
    if (kind == CheckKind::Background && _offeredVersions.contains(latest->version)) {
        co_return CheckResult::UpdateAvailable;
    }
    _offeredVersions.insert(latest->version);
    if (auto prompt = _promptProvider ? _promptProvider() : nullptr) {
        prompt->showUpdate(UpdateOffer{*latest, app.version, shared_from_this()});
    } else {
        qCInfo(lcUpdate).noquote()
            << "Version" << core::logSafe(latest->displayVersion) << "is available";
    }
    co_return CheckResult::UpdateAvailable;
}

ReleaseDownload* Updater::download(const AppcastRelease& release, QObject* parent) {
    // Here rather than at every start: only someone who downloads leaves installers behind.
    removeOldDownloads();
    return new ReleaseDownload(release, _publicKey, _network, _downloadRoot, parent);
}

bool Updater::install(ReleaseDownload& download, QString* error) {
    if (download.state() != ReleaseDownload::State::ready) {
        *error = u"the installer has not been verified"_s;
        return false;
    }
    const QString file = download.filePath();
    if (!download.recheck(error)) {
        return false;
    }
    const auto pid = _startInstaller(file, error);
    if (!pid) {
        qCWarning(lcUpdate).noquote() << "The installer could not be started:" << *error;
        return false;
    }
    download.handOver(*pid);
    qCInfo(lcUpdate).noquote() << "Installer of version"
                               << core::logSafe(download.release().displayVersion) << "started";
    return true;
}

void Updater::removeOldDownloads() const {
    QString error;
    if (core::PrivateFolder::ensure(_downloadRoot, &error)) {
        const auto cutoff = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            _clock->now() - keptDownloadAge);
        core::PrivateFolder::removeOld(_downloadRoot,
                                       QString::fromLatin1(ReleaseDownload::folderPrefix), cutoff);
    }
}

}  // namespace velmo::update
