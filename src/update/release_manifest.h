// What the release-signing key vouches for besides the installer's bytes: which release the file
// is (version, build, platform), under which name it is run, and its length and SHA-256. Signed
// and published in the feed item, so that a feed host cannot pass an older or another
// platform's signed installer off as this release.
#pragma once

#include "core/platform/device_info/device_info.h"
#include "update/appcast/appcast.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo::update {

struct ReleaseManifest {
    QString version;   // the version shown (sparkle:shortVersionString, else sparkle:version)
    QString build;     // sparkle:version
    QString platform;  // "windows", "linux", "macos"
    QString fileName;  // the enclosure's file name, which decides how it is started
    qint64 length = 0;
    QByteArray sha256;  // 32 bytes

    bool operator==(const ReleaseManifest&) const = default;

    // The signed text: "velmo-release-manifest/1" and one "name=value" line per field.
    [[nodiscard]] QByteArray toText() const;
    // Nothing unless `text` is exactly such a text.
    [[nodiscard]] static std::optional<ReleaseManifest> fromText(const QByteArray& text);

    // The manifest of the feed item `release` when its signature holds under `publicKey` (the
    // 32 key bytes) and it names exactly this item for `system`; nothing with `why` (English,
    // for the log) otherwise.
    [[nodiscard]] static std::optional<ReleaseManifest> verified(const AppcastRelease& release,
                                                                 const QByteArray& publicKey,
                                                                 core::OperatingSystem system,
                                                                 QString* why);
    [[nodiscard]] static QString platformName(core::OperatingSystem system);
};

}  // namespace velmo::update
