#include "update/app_auto_update_helper.h"

#include "update/release_manifest.h"

#include <QStringList>

#include <stdexcept>

namespace velmo::update {

using namespace Qt::StringLiterals;

QString AppAutoUpdateHelper::feedFilePath(core::OperatingSystem system) {
    // Each platform's feed sits in the folder named as its signed manifests name the platform.
    const QString platform = ReleaseManifest::platformName(system);
    return (platform.isEmpty() ? u"other"_s : platform) + u"/appcast.xml"_s;
}

QUrl AppAutoUpdateHelper::addFeedFilePathToFeedUrl(const QString& url,
                                                   core::OperatingSystem system) {
    const QUrl base(url, QUrl::StrictMode);
    if (!base.isValid()) {
        throw std::invalid_argument("Provided Url is not valid");
    }

    QString path = base.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    QStringList segments;
    if (!path.isEmpty()) {
        segments = path.split(u'/');
    }
    segments += feedFilePath(system).split(u'/');

    QUrl feed;
    feed.setScheme(base.scheme());
    feed.setHost(base.host(QUrl::FullyEncoded), QUrl::StrictMode);
    // Dropping the port would send the check to another service on the same host.
    feed.setPort(base.port());
    feed.setPath(u"/"_s + segments.join(u'/'), QUrl::TolerantMode);
    return feed;
}

}  // namespace velmo::update
