// Where the update feed lives below the configured feed base address: one feed per platform,
// so that a program is only ever offered its own platform's installers.
#pragma once

#include "core/platform/device_info/device_info.h"

#include <QString>
#include <QUrl>

namespace velmo::update {

class AppAutoUpdateHelper final {
public:
    // "windows/appcast.xml", "linux/appcast.xml", "macos/appcast.xml".
    [[nodiscard]] static QString feedFilePath(
        core::OperatingSystem system = core::currentOperatingSystem());

    // The base's path segments followed by the platform's folder and "appcast.xml", on the base's
    // scheme, host and port; user information, query and fragment are dropped. An empty last
    // segment (a base path ending in "/") is kept, giving "//" before the folder. Throws
    // std::invalid_argument("Provided Url is not valid") when `url` does not parse.
    [[nodiscard]] static QUrl addFeedFilePathToFeedUrl(
        const QString& url, core::OperatingSystem system = core::currentOperatingSystem());
};

}  // namespace velmo::update
