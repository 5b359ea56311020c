#include "core/auto_update/sparkle_auto_update_provider_impl.h"

#include "core/auto_update/app_auto_update_helper.h"

namespace velmo::core {

SparkleAutoUpdateProviderImpl::SparkleAutoUpdateProviderImpl(QString feedBaseUrl,
                                                             std::shared_ptr<NativeUpdater> updater)
    : _feedBaseUrl(std::move(feedBaseUrl)), _updater(std::move(updater)) {}

QCoro::Task<void> SparkleAutoUpdateProviderImpl::setUpAutoUpdate() {
    const QUrl feed = AppAutoUpdateHelper::addFeedFilePathToFeedUrl(_feedBaseUrl);
    co_await _updater->setFeedUrl(feed.toString(QUrl::FullyEncoded));
    co_await _updater->setScheduledCheckInterval(checkInterval);
}

QCoro::Task<void> SparkleAutoUpdateProviderImpl::checkUpdate() {
    co_await _updater->checkForUpdatesInForeground();
}

}  // namespace velmo::core
