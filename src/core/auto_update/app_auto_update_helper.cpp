#include "core/auto_update/app_auto_update_helper.h"

#include <QStringList>

#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

QUrl AppAutoUpdateHelper::addFeedFilePathToFeedUrl(const QString& url) {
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
    segments += QString::fromLatin1(feedFilePath).split(u'/');

    QUrl feed;
    feed.setScheme(base.scheme());
    feed.setHost(base.host(QUrl::FullyEncoded), QUrl::StrictMode);
    // Dropping the port would send the check to another service on the same host.
    feed.setPort(base.port());
    feed.setPath(u"/"_s + segments.join(u'/'), QUrl::TolerantMode);
    return feed;
}

}  // namespace velmo::core
