/*
 * Picks the feed file for an operating system and joins it to the path of a base address, building
 * the result from its parts instead of editing the base.
 */
#include "core/auto_update/app_auto_update_helper.h"

#include <QStringList>

#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

QString AppAutoUpdateHelper::feedFilePath(OperatingSystem system) {
    switch (system) {
        case OperatingSystem::windows:
            return u"windows/appcast.xml"_s;
        case OperatingSystem::macos:
            return u"macos/appcast.xml"_s;
        case OperatingSystem::linux:
            return u"linux/appcast.xml"_s;
        case OperatingSystem::ios:
        case OperatingSystem::android:
        case OperatingSystem::web:
        case OperatingSystem::unknown:
            // With no default label above, a compiler can warn when a new enumerator is left
            // unhandled.
            break;
    }
    return u"other/appcast.xml"_s;
}

QUrl AppAutoUpdateHelper::addFeedFilePathToFeedUrl(const QString& url, OperatingSystem system) {
    const QUrl base(url, QUrl::StrictMode);
    if (!base.isValid()) {
        throw std::invalid_argument("Provided Url is not valid");
    }

    QString path = base.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    QStringList segments;
    // Splitting an empty string would give one empty segment, and the result would begin with
    // "//". For the base path "/a/b" on Windows the segments become a, b, windows and appcast.xml.
    if (!path.isEmpty()) {
        segments = path.split(u'/');
    }
    segments += feedFilePath(system).split(u'/');

    QUrl feed;
    feed.setScheme(base.scheme());
    feed.setHost(base.host(QUrl::FullyEncoded), QUrl::StrictMode);
    // Dropping the port would send the check to another service on the same host.
    feed.setPort(base.port());
    // The path was read in encoded form, and tolerant mode keeps its percent sequences; the
    // default mode would encode each "%" again.
    feed.setPath(u"/"_s + segments.join(u'/'), QUrl::TolerantMode);
    return feed;
}

}  // namespace velmo::core
