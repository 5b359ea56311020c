#include "update/release_manifest.h"

#include "update/release_signature.h"

#include <QList>

namespace velmo::update {

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView header = "velmo-release-manifest/1";
constexpr qsizetype maxText = 4096;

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
    return header.toByteArray() + "\nversion=" + version.toUtf8() + "\nbuild=" + build.toUtf8() +
           "\nplatform=" + platform.toUtf8() + "\nfile=" + fileName.toUtf8() +
           "\nlength=" + QByteArray::number(length) + "\nsha256=" + sha256.toHex() + '\n';
}

std::optional<ReleaseManifest> ReleaseManifest::fromText(const QByteArray& text) {
    if (text.size() > maxText || !text.endsWith('\n')) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    static const QList<QByteArray> names{"version", "build",  "platform",
                                         "file",    "length", "sha256"};
    if (lines.size() != names.size() + 1 || lines.front() != header) {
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
    ReleaseManifest manifest{QString::fromUtf8(values[0]), QString::fromUtf8(values[1]),
                             QString::fromUtf8(values[2]), QString::fromUtf8(values[3])};
    bool lengthRead = false;
    manifest.length = values[4].toLongLong(&lengthRead);
    manifest.sha256 = QByteArray::fromHex(values[5]);
    if (!lengthRead || manifest.length <= 0 || manifest.sha256.size() != 32 ||
        manifest.sha256.toHex() != values[5] || manifest.toText() != text) {
        return std::nullopt;
    }
    return manifest;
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
    if (!matches) {
        *why = u"its manifest was signed for another release, platform or file"_s;
        return std::nullopt;
    }
    return manifest;
}

}  // namespace velmo::update
