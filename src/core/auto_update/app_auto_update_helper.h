// Where the update feed lives below the configured feed base address.
#pragma once

#include <QString>
#include <QUrl>

namespace velmo::core {

class AppAutoUpdateHelper final {
public:
    static constexpr auto feedFilePath = "windows/appcast.xml";

    // The base's path segments followed by "windows" and "appcast.xml", on the base's scheme,
    // host and port; user information, query and fragment are dropped. An empty last segment
    // (a base path ending in "/") is kept, giving "//" before "windows". Throws
    // std::invalid_argument("Provided Url is not valid") when `url` does not parse.
    [[nodiscard]] static QUrl addFeedFilePathToFeedUrl(const QString& url);
};

}  // namespace velmo::core
