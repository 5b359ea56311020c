// What the release-signing key vouches for besides the installer's bytes: which release the file
// is (version, build, platform), under which name it is run, its length and SHA-256, and what the
// program does with the release (whether it is critical, the oldest system it runs on, where its
// release notes are). Signed and published in the feed item, so that a feed host can neither pass
// an older or another platform's signed installer off as this release nor change how it is
// offered.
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
    // Since format 2; a format-1 manifest vouches for none of them, so none is taken from the
    // feed either.
    bool critical = false;
    QString minimumSystemVersion;  // empty: any system
    QString releaseNotes;          // an address, or empty
    int format = currentFormat;

    static constexpr int currentFormat = 2;

    bool operator==(const ReleaseManifest&) const = default;

    // The signed text: "velmo-release-manifest/<format>" and one "name=value" line per field.
    [[nodiscard]] QByteArray toText() const;
    // Nothing unless `text` is exactly such a text, of format 1 or 2.
    [[nodiscard]] static std::optional<ReleaseManifest> fromText(const QByteArray& text);

    // The manifest of the feed item `release` when its signature holds under `publicKey` (the
    // 32 key bytes) and it names exactly this item for `system`; nothing with `why` (English,
    // for the log) otherwise.
    [[nodiscard]] static std::optional<ReleaseManifest> verified(const AppcastRelease& release,
                                                                 const QByteArray& publicKey,
                                                                 core::OperatingSystem system,
                                                                 QString* why);
    [[nodiscard]] static QString platformName(core::OperatingSystem system);

    // `release` as its verified manifest has it: critical or not, its minimum system and its
    // release notes are the key's word, whatever the feed says. Release notes are kept only on
    // the feed's own host (`feedUrl`) and over https (or http to loopback).
    [[nodiscard]] AppcastRelease applyTo(AppcastRelease release, const QUrl& feedUrl) const;
};

}  // namespace velmo::update
