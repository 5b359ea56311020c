#include "update/appcast/appcast.h"

#include "core/network/url_policy.h"

#include <QVersionNumber>
#include <QXmlStreamReader>

#include <algorithm>

namespace velmo::update {

using namespace Qt::StringLiterals;

namespace {

constexpr auto sparkleNamespace = u"http://www.andymatuschak.org/xml-namespaces/sparkle";
constexpr auto velmoNamespace = u"urn:corvane:velmo:release-manifest";

std::optional<QVersionNumber> parseVersion(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !trimmed.front().isDigit() ||
        trimmed.size() > Appcast::maxVersionLength) {
        return std::nullopt;
    }
    qsizetype suffix = 0;
    const auto version = QVersionNumber::fromString(trimmed, &suffix);
    if (version.isNull() || suffix != trimmed.size()) {
        return std::nullopt;
    }
    return version.normalized();
}

// A build number is a whole number: anything else (a dotted version, a name) breaks no tie.
std::optional<quint64> parseBuild(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 18 ||
        !std::all_of(trimmed.begin(), trimmed.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    return trimmed.toULongLong();
}

// Only a release that gives both forms has a build number of its own.
QString buildOf(const AppcastRelease& release) {
    return release.versionIsBuildNumber ? release.version : QString();
}

// Versions first, whatever the feed says the build is; the build numbers only break a tie, and
// only when both are whole numbers. Nothing when a version is not a dotted version.
std::optional<int> compareReleases(const QString& version, const QString& build,
                                   const QString& otherVersion, const QString& otherBuild) {
    const auto byVersion = Appcast::compareVersions(version, otherVersion);
    if (!byVersion || *byVersion != 0) {
        return byVersion;
    }
    const auto left = parseBuild(build);
    const auto right = parseBuild(otherBuild);
    if (!left || !right) {
        return 0;
    }
    return *left < *right ? -1 : (*left > *right ? 1 : 0);
}

// The installer and the notes open in the browser: never over plain HTTP to another host.
QUrl webUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return core::isAllowedWebUrl(url) ? url : QUrl();
}

bool isSparkle(const QXmlStreamReader& reader, QStringView name) {
    return reader.namespaceUri() == sparkleNamespace && reader.name() == name;
}

struct ItemFields {
    QString title;
    QString version;
    QString shortVersion;
    QString releaseNotes;
    QString enclosureUrl;
    QString enclosureVersion;
    QString enclosureShortVersion;
    QString enclosureLength;
    QString edSignature;
    QString minimumSystemVersion;
    QString manifest;
    QString manifestSignature;
    bool critical = false;
};

ItemFields readItem(QXmlStreamReader& reader) {
    ItemFields fields;
    while (reader.readNextStartElement()) {
        const bool plain = reader.namespaceUri().isEmpty();
        if (plain && reader.name() == u"title") {
            fields.title = reader.readElementText().trimmed();
        } else if (plain && reader.name() == u"enclosure") {
            const auto attributes = reader.attributes();
            fields.enclosureUrl = attributes.value(u"url"_s).toString();
            fields.enclosureVersion =
                attributes.value(QString::fromUtf16(sparkleNamespace), u"version"_s).toString();
            fields.enclosureShortVersion =
                attributes.value(QString::fromUtf16(sparkleNamespace), u"shortVersionString"_s)
                    .toString();
            fields.enclosureLength = attributes.value(u"length"_s).toString();
            fields.edSignature =
                attributes.value(QString::fromUtf16(sparkleNamespace), u"edSignature"_s)
                    .toString()
                    .trimmed();
            reader.skipCurrentElement();
        } else if (isSparkle(reader, u"version")) {
            fields.version = reader.readElementText();
        } else if (isSparkle(reader, u"shortVersionString")) {
            fields.shortVersion = reader.readElementText();
        } else if (isSparkle(reader, u"releaseNotesLink")) {
            fields.releaseNotes = reader.readElementText();
        } else if (isSparkle(reader, u"minimumSystemVersion")) {
            fields.minimumSystemVersion =
                reader.readElementText().trimmed().left(Appcast::maxVersionLength);
        } else if (reader.namespaceUri() == velmoNamespace && reader.name() == u"manifest") {
            fields.manifestSignature = reader.attributes().value(u"signature"_s).toString();
            fields.manifest = reader.readElementText();
        } else if (isSparkle(reader, u"criticalUpdate")) {
            fields.critical = true;
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    return fields;
}

std::optional<AppcastRelease> toRelease(const ItemFields& fields) {
    // The enclosure's attributes are the classic place; the item's elements the newer one.
    const QString version =
        (fields.version.isEmpty() ? fields.enclosureVersion : fields.version).trimmed();
    const QUrl download = webUrl(fields.enclosureUrl);
    if (!parseVersion(version) || download.isEmpty()) {
        return std::nullopt;
    }
    QString shortVersion =
        (fields.shortVersion.isEmpty() ? fields.enclosureShortVersion : fields.shortVersion)
            .trimmed();
    const bool bothForms = !shortVersion.isEmpty();
    if (!bothForms) {
        shortVersion = version;
    }
    // The shown version is the one releases are ordered by: it must be a dotted version too.
    if (!parseVersion(shortVersion)) {
        return std::nullopt;
    }
    // An unreadable or missing length stays 0: such a release is offered but never installed.
    bool lengthRead = false;
    const qint64 length = fields.enclosureLength.trimmed().toLongLong(&lengthRead);
    const QByteArray manifest = fields.manifest.size() > Appcast::maxManifestLength * 2
                                    ? QByteArray()
                                    : QByteArray::fromBase64(fields.manifest.trimmed().toLatin1());
    return AppcastRelease{fields.title.left(Appcast::maxTitleLength),
                          version,
                          shortVersion,
                          webUrl(fields.releaseNotes),
                          download,
                          bothForms,
                          fields.minimumSystemVersion,
                          fields.critical,
                          lengthRead && length > 0 ? length : 0,
                          fields.edSignature,
                          manifest.size() > Appcast::maxManifestLength ? QByteArray() : manifest,
                          fields.manifestSignature.trimmed().left(200)};
}

}  // namespace

std::vector<AppcastRelease> Appcast::parse(const QByteArray& xml, int* itemCount) {
    // A feed never needs a document type, and Qt's XML reader has had faults in reading one
    // (entity expansion that never ends): refused before the reader sees it. The search holds in
    // every encoding the reader takes that keeps ASCII as it is; the others (UTF-16, UTF-32) are
    // known by their zero bytes, which XML text never has.
    if (xml.contains(QByteArrayView("\0", 1))) {
        throw AppcastError("Appcast is not in UTF-8");
    }
    if (xml.contains("<!DOCTYPE")) {
        throw AppcastError("Appcast declares a document type, which a feed never has");
    }
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != u"rss") {
        throw AppcastError(reader.hasError() ? "Appcast is not well-formed XML: " +
                                                   reader.errorString().toStdString()
                                             : "Appcast is not an RSS feed");
    }
    std::vector<AppcastRelease> releases;
    int items = 0;
    bool sawChannel = false;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel") {
            reader.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (reader.readNextStartElement()) {
            if (reader.name() == u"item") {
                ++items;
                if (auto release = toRelease(readItem(reader))) {
                    releases.push_back(std::move(*release));
                }
            } else {
                reader.skipCurrentElement();
            }
        }
    }
    if (reader.hasError()) {
        throw AppcastError("Appcast is not well-formed XML: " + reader.errorString().toStdString());
    }
    if (!sawChannel) {
        throw AppcastError("Appcast has no channel");
    }
    if (itemCount) {
        *itemCount = items;
    }
    return releases;
}

std::optional<AppcastRelease> Appcast::latest(const std::vector<AppcastRelease>& releases,
                                              const QString& systemVersion) {
    std::optional<AppcastRelease> best;
    for (const auto& release : releases) {
        // A release for a newer system is not for this computer; an unreadable minimum neither.
        if (!systemVersion.isEmpty() && !release.minimumSystemVersion.isEmpty() &&
            compareVersions(systemVersion, release.minimumSystemVersion).value_or(-1) < 0) {
            continue;
        }
        if (!best || compareReleases(release.displayVersion, buildOf(release), best->displayVersion,
                                     buildOf(*best))
                             .value_or(0) > 0) {
            best = release;
        }
    }
    return best;
}

std::optional<int> Appcast::compareWithProgram(const AppcastRelease& release,
                                               const QString& version, const QString& buildNumber) {
    return compareReleases(release.displayVersion, buildOf(release), version, buildNumber);
}

std::optional<int> Appcast::compareVersions(const QString& a, const QString& b) {
    const auto left = parseVersion(a);
    const auto right = parseVersion(b);
    if (!left || !right) {
        return std::nullopt;
    }
    return QVersionNumber::compare(*left, *right);
}

}  // namespace velmo::update
