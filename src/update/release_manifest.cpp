/*
 * Writes a release's signed description as text, reads it back, and decides whether a feed item
 * matches it. verified() checks the signature over the raw manifest bytes, then parses them with
 * fromText(), then compares the result with the feed item. applyTo() is meant to follow, replacing
 * the item's policy fields with the manifest's. toText() fixes the single accepted spelling, and
 * fromText() depends on it, so a change to one must be matched in the other.
 */
#include "update/release_manifest.h"

#include "core/network/url_policy.h"
#include "update/release_signature.h"

#include <QList>

namespace velmo::update {

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView headerPrefix = "velmo-release-manifest/";
constexpr qsizetype maxText = 4096;

QByteArray header(int format) {
    return headerPrefix.toByteArray() + QByteArray::number(format);
}

}  // namespace

QString ReleaseManifest::platformName(core::OperatingSystem system) {
    switch (system) {
        case core::OperatingSystem::windows:
            return u"windows"_s;
        case core::OperatingSystem::linux:
            return u"linux"_s;
        case core::OperatingSystem::macos:
            return u"macos"_s;
        case core::OperatingSystem::ios:
        case core::OperatingSystem::android:
        case core::OperatingSystem::web:
        case core::OperatingSystem::unknown:
            break;
    }
    return {};
}

QByteArray ReleaseManifest::toText() const {
    QByteArray text = header(format) + "\nversion=" + version.toUtf8() +
                      "\nbuild=" + build.toUtf8() + "\nplatform=" + platform.toUtf8() +
                      "\nfile=" + fileName.toUtf8() + "\nlength=" + QByteArray::number(length) +
                      "\nsha256=" + sha256.toHex() + '\n';
    // Format 1 ends at sha256. Writing these lines for it as well would make fromText()'s final
    // comparison refuse every format-1 text.
    if (format >= 2) {
        text += "critical=" + QByteArray(critical ? "1" : "0") +
                "\nminimumSystemVersion=" + minimumSystemVersion.toUtf8() +
                "\nnotes=" + releaseNotes.toUtf8() + '\n';
    }
    return text;
}

std::optional<ReleaseManifest> ReleaseManifest::fromText(const QByteArray& text) {
    // The size is checked before any splitting. Requiring the final newline also turns away empty
    // text and lets chopped(1) remove just that terminator, so split() adds no empty last line.
    if (text.size() > maxText || !text.endsWith('\n')) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    int format = 0;
    if (lines.front() == header(1)) {
        format = 1;
    } else if (lines.front() == header(2)) {
        format = 2;
    } else {
        return std::nullopt;
    }
    QList<QByteArray> names{"version", "build", "platform", "file", "length", "sha256"};
    if (format >= 2) {
        names << "critical"
              << "minimumSystemVersion"
              << "notes";
    }
    // The count is exact: 7 lines for format 1, 10 for format 2. A value containing a newline
    // therefore fails, and at(i + 1) below stays in range.
    if (lines.size() != names.size() + 1) {
        return std::nullopt;
    }
    QList<QByteArray> values;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray& line = lines.at(i + 1);
        if (!line.startsWith(QByteArray(names.at(i) + '='))) {
            return std::nullopt;
        }
        values.append(line.mid(names.at(i).size() + 1));
    }
    // Aggregate initialization follows the member order of the struct; reordering its first four
    // strings would silently swap values here.
    ReleaseManifest manifest{QString::fromUtf8(values[0]), QString::fromUtf8(values[1]),
                             QString::fromUtf8(values[2]), QString::fromUtf8(values[3])};
    // Must be set before toText() is called below, because the default is the current format and
    // would add the format-2 lines to a format-1 text.
    manifest.format = format;
    bool lengthRead = false;
    manifest.length = values[4].toLongLong(&lengthRead);
    manifest.sha256 = QByteArray::fromHex(values[5]);
    if (format >= 2) {
        manifest.critical = values[6] == "1";
        manifest.minimumSystemVersion = QString::fromUtf8(values[7]);
        manifest.releaseNotes = QString::fromUtf8(values[8]);
        // Comparing the version with itself is a syntax test: only whether a result comes back
        // matters, not which one.
        const bool minimumReads =
            manifest.minimumSystemVersion.isEmpty() ||
            Appcast::compareVersions(manifest.minimumSystemVersion, manifest.minimumSystemVersion)
                .has_value();
        if ((values[6] != "0" && values[6] != "1") || !minimumReads) {
            return std::nullopt;
        }
    }
    // The parsers above are lenient, so the text is written again and compared byte for byte.
    // "length=007" reads as 7 but is written as "length=7", and is refused. Likewise fromHex()
    // takes uppercase digits and skips invalid characters, while toHex() gives lowercase only.
    if (!lengthRead || manifest.length <= 0 || manifest.sha256.size() != 32 ||
        manifest.sha256.toHex() != values[5] || manifest.toText() != text) {
        return std::nullopt;
    }
    return manifest;
}

AppcastRelease ReleaseManifest::applyTo(AppcastRelease release, const QUrl& feedUrl) const {
    release.critical = critical;
    release.minimumSystemVersion = minimumSystemVersion;
    const QUrl notes(releaseNotes, QUrl::StrictMode);
    // Notes that fail a test cost the release only its link; the release itself is still returned.
    const bool notesShown = !releaseNotes.isEmpty() && notes.isValid() &&
                            core::isAllowedWebUrl(notes) &&
                            notes.host().compare(feedUrl.host(), Qt::CaseInsensitive) == 0;
    release.releaseNotesUrl = notesShown ? notes : QUrl();
    return release;
}

std::optional<ReleaseManifest> ReleaseManifest::verified(const AppcastRelease& release,
                                                         const QByteArray& publicKey,
                                                         core::OperatingSystem system,
                                                         QString* why) {
    const auto signature = ReleaseSignature::decodeSignature(release.manifestSignature);
    if (release.manifest.isEmpty() || !signature) {
        *why = u"it has no signed manifest"_s;
        return std::nullopt;
    }
    // Checked on the bytes as received, before fromText() interprets any of them.
    if (!ReleaseSignature::verify(publicKey, *signature, release.manifest)) {
        *why = u"its manifest's signature does not match"_s;
        return std::nullopt;
    }
    auto manifest = fromText(release.manifest);
    if (!manifest) {
        *why = u"its manifest cannot be read"_s;
        return std::nullopt;
    }
    // Everything the program acts on must be what was signed, not what the feed says.
    const bool matches =
        manifest->version == release.displayVersion && manifest->build == release.version &&
        manifest->platform == platformName(system) &&
        manifest->fileName == release.downloadUrl.fileName() && manifest->length == release.length;
    // The names cross over: the manifest's version is held against displayVersion, and its build
    // against the item's version.
    if (!matches) {
        *why = u"its manifest was signed for another release, platform or file"_s;
        return std::nullopt;
    }
    return manifest;
}

}  // namespace velmo::update
