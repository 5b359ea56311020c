// Reading an appcast: an RSS feed of releases in the Sparkle format.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <vector>

namespace velmo::update {

struct AppcastRelease {
    QString title;
    // sparkle:version: the build number when the feed also gives a short version string, the
    // marketing version otherwise.
    QString version;
    // Shown to the employee (sparkle:shortVersionString, else the version).
    QString displayVersion;
    // Empty when the feed gives none or gives one that is not https (or http to loopback).
    QUrl releaseNotesUrl;
    // The enclosure's https address (or http to loopback).
    QUrl downloadUrl;
    // The feed gave both forms: `version` is then a build number.
    bool versionIsBuildNumber = false;
    // sparkle:minimumSystemVersion; empty when the release runs everywhere.
    QString minimumSystemVersion;
    // sparkle:criticalUpdate: the employee may postpone it for this session only.
    bool critical = false;
    // The enclosure's length in bytes; 0 when the feed gives none (or none that reads).
    qint64 length = 0;
    // sparkle:edSignature: base64 Ed25519 signature of the whole installer; empty when missing.
    QString edSignature;
    // The signed release manifest (velmo:manifest, see ReleaseManifest) and its base64 Ed25519
    // signature; empty when the item has none.
    QByteArray manifest;
    QString manifestSignature;

    bool operator==(const AppcastRelease&) const = default;
};

class AppcastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Appcast final {
public:
    // Feed texts are shown to the employee: longer ones are cut (titles) or make the item
    // unusable (versions).
    static constexpr qsizetype maxTitleLength = 200;
    static constexpr qsizetype maxVersionLength = 64;
    static constexpr qsizetype maxManifestLength = 4096;

    // The usable releases of the feed, in feed order. An item without a valid dotted version or
    // without an https (or loopback http) enclosure is left out. Throws AppcastError when the
    // document is not well-formed XML or not an RSS feed. `itemCount`, when given, receives the
    // number of items, usable or not (a feed that publishes nothing yet is not a broken one).
    [[nodiscard]] static std::vector<AppcastRelease> parse(const QByteArray& xml,
                                                           int* itemCount = nullptr);

    // The release with the highest version (the build number breaking a tie), if any; with
    // `systemVersion`, only among those whose minimum system version it meets.
    [[nodiscard]] static std::optional<AppcastRelease> latest(
        const std::vector<AppcastRelease>& releases, const QString& systemVersion = {});

    // How `release` compares with the program of `version` and `buildNumber`: by the shown
    // (marketing) version first, so that an older release never counts as newer whatever build
    // number it carries; the build numbers only break a tie, and only when both are whole
    // numbers. Once the release's signed manifest is verified, both forms are the key's word.
    // Nothing when a version is not a dotted version.
    [[nodiscard]] static std::optional<int> compareWithProgram(const AppcastRelease& release,
                                                               const QString& version,
                                                               const QString& buildNumber);

    // Numeric comparison of dotted versions ("1.10" > "1.9", "1.2" == "1.2.0"): negative, zero or
    // positive; nullopt when either is not a dotted version.
    [[nodiscard]] static std::optional<int> compareVersions(const QString& a, const QString& b);
};

}  // namespace velmo::update
