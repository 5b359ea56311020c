// The updater against a feed and installer server on loopback. Checks: a newer release is
// offered once per background check but again on request, the same or an older one is not, and
// an unreachable, failing, hanging or malformed feed is logged without disturbing the caller.
// Downloads: the installer is ready only when its size and signature hold, every failure leaves
// no file behind, and a verified installer runs. The start sequence's chain sits on top.
#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "core/network/network_access.h"
#include "core/platform/platform_files.h"
#include "support/manual_clock.h"
#include "support/release_server.h"
#include "support/test_support.h"
#include "update/app_auto_update_helper.h"
#include "update/app_auto_update_repository.h"
#include "update/app_update_di.h"
#include "update/installer_launch.h"
#include "update/release_download.h"
#include "update/release_manifest.h"
#include "update/update_use_cases.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>
#endif

using namespace velmo;
using namespace velmo::core;
using namespace velmo::update;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Failure = ReleaseDownload::Failure;

namespace {

QString feedPath() {
    return u"/updates/"_s + AppAutoUpdateHelper::feedFilePath();
}

// An installer this platform runs.
QString installerPath(const QString& version) {
    return u"/files/velmo-setup-"_s + version +
           (currentOperatingSystem() == OperatingSystem::windows ? u".msi"_s : u".run"_s);
}

QByteArray appcastItem(const AppcastRelease& release) {
    return "<item><title>Velmo " + release.displayVersion.toUtf8() +
           "</title><sparkle:releaseNotesLink>https://updates.example.com/notes.html"
           "</sparkle:releaseNotesLink><enclosure url='" +
           release.downloadUrl.toEncoded() + "' sparkle:version='" + release.version.toUtf8() +
           "' sparkle:shortVersionString='" + release.displayVersion.toUtf8() + "' length='" +
           QByteArray::number(release.length) + "' sparkle:edSignature='" +
           release.edSignature.toUtf8() + "' type='application/octet-stream'/>" +
           test::SigningKey::manifestElement(release) + "</item>";
}

// An item whose manifest nobody signed: enough for what the feed reader alone judges.
QByteArray unsignedItem(const QString& version, const QString& url) {
    AppcastRelease release;
    release.version = release.displayVersion = version;
    release.downloadUrl = QUrl(url);
    release.length = 1;
    return appcastItem(release);
}

QByteArray appcast(const QByteArray& items) {
    return "<?xml version='1.0'?>\n<rss version='2.0' "
           "xmlns:sparkle='http://www.andymatuschak.org/xml-namespaces/sparkle'>"
           "<channel><title>Velmo</title>" +
           items + "</channel></rss>";
}

class RecordingPrompt final : public UpdatePrompt {
public:
    std::vector<UpdateOffer> shown;
    void showUpdate(const UpdateOffer& offer) override { shown.push_back(offer); }
};

// A sample installer: a script that appends a line to `record` when it runs.
QByteArray recordingInstaller(const QString& record) {
    return "#!/bin/sh\necho ran >> '" + record.toUtf8() + "'\n";
}

}  // namespace

class TestUpdater : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReleaseServer> _server;
    std::shared_ptr<RecordingPrompt> _prompt;
    std::shared_ptr<Updater> _updater;
    std::unique_ptr<QTemporaryDir> _downloads;
    test::SigningKey _key;

    Updater::CheckResult check(Updater::CheckKind kind) {
        auto outcome = test::await(_updater->check(kind), 10'000);
        return outcome.value.value_or(Updater::CheckResult::NoFeed);
    }
    Updater::CheckResult foreground() { return check(Updater::CheckKind::Foreground); }

    // A feed of one release of `version`, its manifest signed as `change` says.
    // With `build`, the item gives it as sparkle:version and `version` as the short version.
    template <typename Change = void (*)(ReleaseManifest&)>
    void serveFeed(
        const QByteArray& version, Change change = [](ReleaseManifest&) {},
        const test::SigningKey* key = nullptr, const QByteArray& build = {}) {
        AppcastRelease release;
        release.version = release.displayVersion = QString::fromUtf8(version);
        if (!build.isEmpty()) {
            release.version = QString::fromUtf8(build);
        }
        release.downloadUrl =
            QUrl(u"https://updates.example.com"_s + installerPath(release.version));
        const QByteArray body = "installer " + version;
        release.length = body.size();
        (key ? *key : _key).signRelease(release, body, change);
        _server->answer(feedPath(), {200, appcast(appcastItem(release))});
    }

    // A release of `body`, served as `answer` says, signed with the test key unless told
    // otherwise.
    AppcastRelease publish(const QByteArray& body, test::ReleaseServer::Answer answer = {},
                           const std::optional<QString>& signature = std::nullopt) {
        const QString path = installerPath(u"9.0"_s);
        answer.body = body;
        _server->answer(path, answer);
        AppcastRelease release;
        release.version = release.displayVersion = u"9.0"_s;
        release.downloadUrl = QUrl(_server->url(path));
        release.length = body.size();
        _key.signRelease(release, body);
        if (signature) {
            release.edSignature = *signature;
        }
        return release;
    }

    // Runs a download to its end; with `freeSpace`, on a disk with that much free.
    ReleaseDownload* download(const AppcastRelease& release, qint64 freeSpace = -1) {
        auto* job = _updater->download(release, _updater.get());
        if (freeSpace >= 0) {
            job->setFreeSpaceProbe([freeSpace](const QString&) { return freeSpace; });
        }
        QSignalSpy finished(job, &ReleaseDownload::finished);
        job->setIdleLimit(300ms);
        job->start();
        if (finished.isEmpty()) {
            finished.wait(10'000);
        }
        return job;
    }

    [[nodiscard]] QStringList leftOnDisk() const {
        return QDir(_downloads->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void initTestCase() {
        QCoreApplication::setApplicationName(u"Velmo"_s);
        QCoreApplication::setApplicationVersion(u"1.2.0"_s);
    }

    void init() {
        _server = std::make_unique<test::ReleaseServer>();
        QVERIFY(_server->isListening());
        _prompt = std::make_shared<RecordingPrompt>();
        _updater = std::make_shared<Updater>(_server->url(u"/updates"_s), _key.publicKeyBase64(),
                                             [prompt = _prompt] { return prompt; });
        _downloads = std::make_unique<QTemporaryDir>();
        _updater->setDownloadFolderRoot(_downloads->path());
        _updater->setUp();
    }

    void cleanup() {
        QCoreApplication::instance()->setProperty("buildNumber", QVariant());
        _prompt->shown.clear();  // offers hold the updater
        _updater.reset();
        _server.reset();
        _downloads.reset();
    }

    // ---- checks ----

    void offersANewerRelease() {
        serveFeed("1.10.0");
        QCOMPARE(foreground(), Updater::CheckResult::UpdateAvailable);
        QCOMPARE(_server->paths, QStringList{feedPath()});
        QCOMPARE(_prompt->shown.size(), 1u);
        const auto& offer = _prompt->shown.front();
        QCOMPARE(offer.release.displayVersion, u"1.10.0"_s);
        QCOMPARE(offer.release.downloadUrl,
                 QUrl(u"https://updates.example.com"_s + installerPath(u"1.10.0"_s)));
        QCOMPARE(offer.currentVersion, u"1.2.0"_s);
        QCOMPARE(offer.installation, std::static_pointer_cast<UpdateInstallation>(_updater));
    }

    // Against a program with a real build number: the signed version decides, the build number
    // only breaks a tie. An old release signed in one form and replayed with a short version
    // added (the items here always carry one) is never newer, whatever its build says.
    void onlyANewerSignedVersionIsOffered_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("build");
        QTest::addColumn<bool>("offered");
        QTest::newRow("same") << QByteArray("1.2") << QByteArray("1.2") << false;
        QTest::newRow("older") << QByteArray("1.1.9") << QByteArray("1.1.9") << false;
        QTest::newRow("same build") << QByteArray("1.2.0") << QByteArray("27") << false;
        QTest::newRow("same version, newer build")
            << QByteArray("1.2.0") << QByteArray("28") << true;
        QTest::newRow("newer version, older build") << QByteArray("1.3") << QByteArray("3") << true;
        QTest::newRow("older version, newer build")
            << QByteArray("1.1.9") << QByteArray("31") << false;
        QTest::newRow("build not a whole number")
            << QByteArray("1.2.0") << QByteArray("27.5") << false;
    }
    void onlyANewerSignedVersionIsOffered() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, build);
        QFETCH(bool, offered);
        QCoreApplication::instance()->setProperty("buildNumber", u"27"_s);
        serveFeed(
            version, [](ReleaseManifest&) {}, nullptr, build);
        QCOMPARE(foreground(),
                 offered ? Updater::CheckResult::UpdateAvailable : Updater::CheckResult::UpToDate);
        QCOMPARE(_prompt->shown.size(), offered ? 1u : 0u);
    }

    // Until the first release is published the feed is an empty channel; a platform the company
    // publishes no feed for has none at all. Neither is anything wrong, and neither is logged as
    // a failure.
    void noReleaseOrNoFeedIsQuiet() {
        _server->answer(feedPath(), {200, appcast({})});
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        QCOMPARE(foreground(), Updater::CheckResult::UpToDate);
        _server->answer(feedPath(), {404, "gone"});
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"No update feed is published"_s));
        QCOMPARE(foreground(), Updater::CheckResult::NoFeed);
        QCOMPARE(foreground(), Updater::CheckResult::NoFeed);  // said once
        QVERIFY(_prompt->shown.empty());
    }

    void backgroundChecksOfferAReleaseOnceForegroundChecksAgain() {
        serveFeed("2.0");
        QCOMPARE(check(Updater::CheckKind::Background), Updater::CheckResult::UpdateAvailable);
        QCOMPARE(check(Updater::CheckKind::Background), Updater::CheckResult::UpdateAvailable);
        QCOMPARE(_prompt->shown.size(), 1u);
        QCOMPARE(foreground(), Updater::CheckResult::UpdateAvailable);
        QCOMPARE(_prompt->shown.size(), 2u);
        // A still newer release is news again.
        serveFeed("2.1");
        QCOMPARE(check(Updater::CheckKind::Background), Updater::CheckResult::UpdateAvailable);
        QCOMPARE(_prompt->shown.size(), 3u);
    }

    void badFeedsAreLoggedNotThrown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("log");
        QTest::newRow("server error") << 500 << QByteArray() << u"could not be read: 500"_s;
        QTest::newRow("malformed") << 200 << QByteArray("<rss><channel><item>")
                                   << u"Update check failed: Appcast is not well-formed XML"_s;
        QTest::newRow("not an appcast") << 200 << QByteArray("{\"latest\": \"9.0\"}")
                                        << u"Update check failed: Appcast is not"_s;
        QTest::newRow("no usable release")
            << 200 << appcast(unsignedItem(u"nightly"_s, u"https://updates.example.com/a.run"_s))
            << u"lists no usable release"_s;
        // A feed that offers another platform's installer offers nothing here.
        const QString foreign = currentOperatingSystem() == OperatingSystem::windows
                                    ? u"https://updates.example.com/velmo.run"_s
                                    : u"https://updates.example.com/velmo-setup.exe"_s;
        QTest::newRow("another platform's installer")
            << 200 << appcast(unsignedItem(u"9.0"_s, foreign)) << u"lists no usable release"_s;
    }
    void badFeedsAreLoggedNotThrown() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, log);
        _server->answer(feedPath(), {status, body});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(log)));
        QCOMPARE(foreground(), Updater::CheckResult::Failed);
        QVERIFY(_prompt->shown.empty());
    }

    // A compromised feed host may announce anything; only what the key signed counts. An
    // older installer's manifest under a newer version, another platform's or file's, a
    // changed size, another key's or none: nothing is offered.
    void releaseNotMatchingItsSignedManifestIsNotOffered_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("older release announced as newer") << 0;
        QTest::newRow("signed for another platform") << 1;
        QTest::newRow("signed under another file name") << 2;
        QTest::newRow("signed with another size") << 3;
        QTest::newRow("signed by another key") << 4;
        QTest::newRow("no manifest") << 5;
    }
    void releaseNotMatchingItsSignedManifestIsNotOffered() {
        QFETCH(int, fault);
        const test::SigningKey otherKey;
        switch (fault) {
            case 0:
                serveFeed("9.0", [](ReleaseManifest& manifest) {
                    manifest.version = manifest.build = u"1.1.0"_s;
                });
                break;
            case 1:
                serveFeed("9.0", [](ReleaseManifest& manifest) {
                    manifest.platform =
                        manifest.platform == u"windows"_s ? u"linux"_s : u"windows"_s;
                });
                break;
            case 2:
                serveFeed("9.0", [](ReleaseManifest& manifest) {
                    manifest.fileName = u"velmo-setup-9.0.tar.gz"_s;
                });
                break;
            case 3:
                serveFeed("9.0", [](ReleaseManifest& manifest) { manifest.length += 1; });
                break;
            case 4:
                serveFeed(
                    "9.0", [](ReleaseManifest&) {}, &otherKey);
                break;
            case 5:
                _server->answer(
                    feedPath(),
                    {200, appcast(unsignedItem(u"9.0"_s, u"https://updates.example.com"_s +
                                                             installerPath(u"9.0"_s)))});
                break;
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"version 9.0 is passed over"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"lists no usable release"_s));
        QCOMPARE(foreground(), Updater::CheckResult::Failed);
        QVERIFY(_prompt->shown.empty());
    }

    // Whether a release is critical, the system it needs and where its notes are: the feed
    // host may say anything, the program takes the key's word. Release notes only ever lead to
    // the feed's own host.
    void howAReleaseIsOfferedIsTheKeysWord_data() {
        QTest::addColumn<QByteArray>("feedSays");  // extra elements in the feed's item
        QTest::addColumn<bool>("signedCritical");
        QTest::addColumn<QString>("signedMinimum");
        QTest::addColumn<QString>("signedNotes");  // "%1": the feed's own origin
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("critical");
        QTest::addColumn<QString>("notes");
        const QByteArray critical = "<sparkle:criticalUpdate/>";
        const QByteArray needsNewer =
            "<sparkle:minimumSystemVersion>99</sparkle:minimumSystemVersion>";
        QTest::newRow("feed says critical")
            << critical << false << QString() << QString() << true << false << QString();
        QTest::newRow("key says critical")
            << QByteArray() << true << QString() << QString() << true << true << QString();
        QTest::newRow("feed asks a newer system")
            << needsNewer << false << QString() << QString() << true << false << QString();
        QTest::newRow("key asks a newer system")
            << QByteArray() << false << u"99"_s << QString() << false << false << QString();
        QTest::newRow("notes on the feed's host")
            << QByteArray() << false << QString() << u"%1/notes.html"_s << true << false
            << u"%1/notes.html"_s;
        QTest::newRow("notes elsewhere, signed")
            << QByteArray() << false << QString() << u"https://updates.example.com/notes.html"_s
            << true << false << QString();
        QTest::newRow("notes unsigned")
            << QByteArray() << false << QString() << QString() << true << false << QString();
    }
    void howAReleaseIsOfferedIsTheKeysWord() {
        QFETCH(QByteArray, feedSays);
        QFETCH(bool, signedCritical);
        QFETCH(QString, signedMinimum);
        QFETCH(QString, signedNotes);
        QFETCH(bool, offered);
        QFETCH(bool, critical);
        QFETCH(QString, notes);
        const QString origin = _server->url(QString());
        _updater->setSystemVersion(u"10.0"_s);
        AppcastRelease release;
        release.version = release.displayVersion = u"9.0"_s;
        release.downloadUrl = QUrl(u"https://updates.example.com"_s + installerPath(u"9.0"_s));
        const QByteArray body = "installer 9.0";
        release.length = body.size();
        _key.signRelease(release, body, [&](ReleaseManifest& manifest) {
            manifest.critical = signedCritical;
            manifest.minimumSystemVersion = signedMinimum;
            manifest.releaseNotes =
                signedNotes.contains(u"%1"_s) ? signedNotes.arg(origin) : signedNotes;
        });
        QByteArray item = appcastItem(release);
        item.insert(item.indexOf("</title>") + 8, feedSays);  // the feed's notes go elsewhere
        _server->answer(feedPath(), {200, appcast(item)});

        QCOMPARE(foreground(),
                 offered ? Updater::CheckResult::UpdateAvailable : Updater::CheckResult::UpToDate);
        QCOMPARE(_prompt->shown.size(), offered ? 1u : 0u);
        if (offered) {
            const AppcastRelease& shown = _prompt->shown.front().release;
            QCOMPARE(shown.critical, critical);
            QCOMPARE(shown.releaseNotesUrl, notes.isEmpty() ? QUrl() : QUrl(notes.arg(origin)));
        }
    }

    // Releases signed before these fields existed are read as such: nothing critical, no
    // minimum, no notes, whatever the feed says.
    void manifestTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        const QByteArray base =
            "version=9.0\nbuild=9.0\nplatform=linux\nfile=v.run\nlength=3\nsha256=" +
            QByteArray(64, 'a') + "\n";
        QTest::newRow("format 1") << "velmo-release-manifest/1\n" + base << true;
        QTest::newRow("format 2")
            << "velmo-release-manifest/2\n" + base +
                   "critical=1\nminimumSystemVersion=10.0\nnotes=https://a/n\n"
            << true;
        QTest::newRow("format 2, fields missing") << "velmo-release-manifest/2\n" + base << false;
        QTest::newRow("format 1 with format 2's fields")
            << "velmo-release-manifest/1\n" + base + "critical=0\nminimumSystemVersion=\nnotes=\n"
            << false;
        QTest::newRow("critical neither 0 nor 1")
            << "velmo-release-manifest/2\n" + base + "critical=yes\nminimumSystemVersion=\nnotes=\n"
            << false;
        QTest::newRow("minimum not a version")
            << "velmo-release-manifest/2\n" + base +
                   "critical=0\nminimumSystemVersion=ten\nnotes=\n"
            << false;
        QTest::newRow("format 3") << "velmo-release-manifest/3\n" + base << false;
    }
    void manifestTexts() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        const auto manifest = ReleaseManifest::fromText(text);
        QCOMPARE(manifest.has_value(), read);
        if (manifest) {
            QCOMPARE(manifest->toText(), text);
            QCOMPARE(manifest->critical, manifest->format == 2);
        }
    }

    void unreachableFeedIsLogged() {
        _server.reset();  // nothing listens on that port any more
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read"_s));
        QCOMPARE(foreground(), Updater::CheckResult::Failed);
    }

    void foregroundCheckReturnsAtOnceAndOffersLater() {
        _server->answer(feedPath(), {200, appcast({}), "application/xml", {}, {}, 0});
        QSignalSpy finished(_updater.get(), &Updater::checkFinished);
        _updater->checkInForeground();
        QTRY_COMPARE(_server->paths.size(), 1);
        QVERIFY(finished.isEmpty());
        // A second check while the first waits on the feed is dropped, not queued.
        QCOMPARE(foreground(), Updater::CheckResult::Busy);

        // With an answering feed the offer follows the call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read"_s));
        cleanup();
        init();
        serveFeed("3.0");
        _updater->checkInForeground();
        QTRY_COMPARE(_prompt->shown.size(), 1u);
    }

    void updaterMayGoAwayDuringACheck() {
        _server->answer(feedPath(), {200, appcast({}), "application/xml", {}, {}, 0});
        _updater->checkInForeground();
        QTRY_COMPARE(_server->paths.size(), 1);
        QPointer<Updater> watched = _updater.get();
        _updater.reset();
        // The running check keeps it alive until the feed answers or fails.
        QVERIFY(watched);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read"_s));
        _server.reset();
        QTRY_VERIFY(!watched);
    }

    void refusesFeedAddressesItCannotRead_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("error");
        QTest::newRow("unparsable") << u"http://[::1/updates"_s << u"Provided Url is not valid"_s;
        QTest::newRow("cleartext to another host")
            << u"http://updates.example.com/velmo"_s
            << u"Update feed address must be an https address"_s;
    }
    void refusesFeedAddressesItCannotRead() {
        QFETCH(QString, base);
        QFETCH(QString, error);
        Updater updater(base, _key.publicKeyBase64(), {});
        try {
            updater.setUp();
            QFAIL("set up");
        } catch (const std::invalid_argument& refused) {
            QCOMPARE(QString::fromUtf8(refused.what()), error);
        }
        QVERIFY(!updater.isScheduled());
        QVERIFY(updater.feedUrl().isEmpty());
    }

    // ---- the start sequence's chain ----

    void startSequenceSetsFeedAndScheduleThenOffers() {
        serveFeed("4.0");
        auto& locator = getIt();
        locator.reset();
        locator.pushNewScope(u"preAuth"_s, [this] {
            auto config = std::make_shared<AppConfig>();
            config->updateFeedBaseUrl = _server->url(u"/updates"_s);
            config->updatePublicKey = _key.publicKeyBase64();
            getIt().registerSingleton<AppConfig>(config);
            AppUpdateDI::setup();
            getIt().registerSingleton<UpdatePrompt>(_prompt);
        });
        QVERIFY(locator.get<IsAutoUpdateSupportedUseCase>()->execute(domain::noParams));
        QVERIFY(
            !test::await(locator.get<SetupAutoUpdateUseCase>()->execute(domain::noParams)).error);
        const auto updater = locator.get<Updater>();
        QCOMPARE(updater->feedUrl().path(), feedPath());
        QVERIFY(updater->isScheduled());
        QCOMPARE(updater->scheduledInterval(), std::chrono::milliseconds(3'600'000));
        QVERIFY(!test::await(locator.get<CheckUpdateUseCase>()->execute(domain::noParams)).error);
        QTRY_COMPARE(_prompt->shown.size(), 1u);
        QVERIFY(locator.get<CheckUpdateUseCase>() != locator.get<CheckUpdateUseCase>());
        locator.reset();
    }

    void emptyFeedBaseTurnsUpdatesOffAndFailuresNeverReachTheStart() {
        auto off = std::make_shared<Updater>(QString(), QString(), nullptr);
        AppAutoUpdateRepositoryImpl repository(off);
        QVERIFY(!test::await(repository.setUpAutoUpdate()).error);
        QVERIFY(!test::await(repository.checkUpdate()).error);
        QVERIFY(off->feedUrl().isEmpty() && !off->isScheduled());

        AppAutoUpdateRepositoryImpl broken(
            std::make_shared<Updater>(u"http://[::1/updates"_s, QString(), nullptr));
        QTest::ignoreMessage(QtWarningMsg,
                             "Automatic updates could not be set up: Provided Url is not valid");
        const auto outcome = test::await(broken.setUpAutoUpdate());
        QVERIFY(outcome.finished && !outcome.error);
    }

    // ---- downloads ----

    void verifiedInstallerIsReadyAndRuns() {
        const QString record = _downloads->filePath(u"record.txt"_s);
        const QByteArray body = recordingInstaller(record);
        auto* job = download(publish(body));
        QCOMPARE(job->state(), ReleaseDownload::State::ready);
        QCOMPARE(job->received(), body.size());
        QFile file(job->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        file.close();

        if (currentOperatingSystem() != OperatingSystem::linux) {
            QSKIP("the sample installer is a shell script");
        }
        QString error;
        QVERIFY2(_updater->install(*job, &error), qPrintable(error));
        QTRY_VERIFY(QFile::exists(record));
        // Handed over: the installer outlives the download that fetched it.
        const QString installer = job->filePath();
        delete job;
        QVERIFY(QFile::exists(installer));
    }

    // The file stays held until the installer has it open, whoever is slow: only then may
    // Velmo end. Seen through the real process's descriptors.
    void installerFileIsHeldUntilTheInstallerHasIt() {
        if (currentOperatingSystem() != OperatingSystem::linux) {
            QSKIP("the sample installer is a shell script");
        }
        const QString record = _downloads->filePath(u"record.txt"_s);
        const QString go = _downloads->filePath(u"go"_s);
        // It runs until told to end, so that it still has its file when it is looked at.
        auto* job = download(publish(recordingInstaller(record) + "while [ ! -e '" + go.toUtf8() +
                                     "' ]; do sleep 0.05; done\n"));
        QCOMPARE(job->state(), ReleaseDownload::State::ready);
        QSignalSpy handedOver(job, &ReleaseDownload::handedOver);
        QString error;
        QVERIFY2(_updater->install(*job, &error), qPrintable(error));
        QVERIFY(job->isHeld());
        QCOMPARE(handedOver.size(), 0);  // never before the installer could have it
        QVERIFY(handedOver.wait());
        QVERIFY(!job->isHeld());
        QFile(go).open(QIODevice::WriteOnly);
        QTRY_VERIFY(QFile::exists(record));
    }

    // An installer that never opens its file does not keep Velmo running: let go after a while.
    void installerThatNeverOpensItsFileIsLetGo() {
        auto* job = download(publish(recordingInstaller(_downloads->filePath(u"record.txt"_s))));
        QCOMPARE(job->state(), ReleaseDownload::State::ready);
        int looks = 0;
        job->setOpenedProbe([&looks](qint64) {
            ++looks;
            return false;
        });
        job->setHandOverLimit(std::chrono::milliseconds(300));
        _updater->setInstallerStarter([](const QString&, QString*) { return qint64(4242); });
        QSignalSpy handedOver(job, &ReleaseDownload::handedOver);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"had not opened its file"_s));
        QString error;
        QVERIFY2(_updater->install(*job, &error), qPrintable(error));
        QVERIFY(handedOver.wait());
        QVERIFY(looks >= 1);
        QVERIFY(!job->isHeld());
        QVERIFY(QFile::exists(job->filePath()));  // still there for the installer
    }

    // Checked when the download ends, started later: the file is checked again from the
    // descriptor held since, and a file swapped in under its name is not started.
    void installerChangedAfterItsCheckIsNotStarted() {
        if (currentOperatingSystem() != OperatingSystem::linux) {
            QSKIP("the sample installer is a shell script");
        }
        const QString record = _downloads->filePath(u"record.txt"_s);
        auto* job = download(publish(recordingInstaller(record)));
        QCOMPARE(job->state(), ReleaseDownload::State::ready);
        const QString installer = job->filePath();
        QFile swapped(installer + u".new"_s);
        QVERIFY(swapped.open(QIODevice::WriteOnly));
        swapped.write(recordingInstaller(record + u".evil"_s));
        swapped.close();
        QVERIFY(std::rename(QFile::encodeName(swapped.fileName()).constData(),
                            QFile::encodeName(installer).constData()) == 0);

        QStringList started;
        _updater->setInstallerStarter(
            [&started](const QString& file, QString* error) -> std::optional<qint64> {
                started << file;
                return InstallerLaunchPlan::start(file, error);
            });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"changed after it was checked"_s));
        QString error;
        QVERIFY(!_updater->install(*job, &error));
        QCOMPARE(job->failure(), Failure::badSignature);
        QCOMPARE(leftOnDisk(), QStringList());
        QCOMPARE(started, QStringList());
        QVERIFY(!QFile::exists(record + u".evil"_s));
    }

    void failedDownloadsSayWhyAndLeaveNoFile_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("failure");
        QTest::newRow("not found") << 0 << int(Failure::unreachable);
        QTest::newRow("cut off mid-way") << 1 << int(Failure::interrupted);
        QTest::newRow("silent mid-way") << 2 << int(Failure::interrupted);
        QTest::newRow("server's file of another size") << 3 << int(Failure::wrongLength);
        QTest::newRow("feed states another size than signed") << 4 << int(Failure::badSignature);
        QTest::newRow("signed by another key") << 5 << int(Failure::badSignature);
        QTest::newRow("bytes changed after signing") << 6 << int(Failure::badSignature);
        QTest::newRow("no signature") << 7 << int(Failure::notSigned);
        QTest::newRow("no size") << 8 << int(Failure::notSigned);
        QTest::newRow("nobody listening") << 9 << int(Failure::unreachable);
        QTest::newRow("signed for another platform") << 10 << int(Failure::badSignature);
        QTest::newRow("signed under another file name") << 11 << int(Failure::badSignature);
        QTest::newRow("another signed installer served") << 12 << int(Failure::badSignature);
        QTest::newRow("no manifest") << 13 << int(Failure::notSigned);
        QTest::newRow("larger than any installer") << 14 << int(Failure::tooLarge);
        QTest::newRow("no free space") << 15 << int(Failure::noSpace);
    }
    void failedDownloadsSayWhyAndLeaveNoFile() {
        QFETCH(int, fault);
        QFETCH(int, failure);
        const QByteArray body(64 * 1024, 'v');
        AppcastRelease release;
        switch (fault) {
            case 0:
                release = publish(body, {404, "gone"});
                break;
            case 1:
                release = publish(body, {.cutAfter = 1000});
                break;
            case 2:
                release = publish(body, {.stallAfter = 1000});
                break;
            case 3:
                release = publish(body);
                _server->answer(installerPath(u"9.0"_s), {200, body + "more"});
                break;
            case 4:
                release = publish(body);
                release.length += 1;
                break;
            case 5:
                release = publish(body, {}, test::SigningKey().signBase64(body));
                break;
            case 6:
                release = publish(body);
                _server->answer(installerPath(u"9.0"_s),
                                {200, QByteArray(body).replace(0, 1, "w")});
                break;
            case 7:
                release = publish(body, {}, QString());
                break;
            case 8:
                release = publish(body);
                release.length = 0;
                break;
            case 9:
                release = publish(body);
                _server.reset();
                break;
            case 10:
                release = publish(body);
                _key.signRelease(release, body, [](ReleaseManifest& manifest) {
                    manifest.platform =
                        manifest.platform == u"windows"_s ? u"linux"_s : u"windows"_s;
                });
                break;
            case 11:
                release = publish(body);
                _key.signRelease(release, body, [](ReleaseManifest& manifest) {
                    manifest.fileName = u"velmo-setup-9.0.tar.gz"_s;
                });
                break;
            case 12: {
                // Any file the key ever signed, under this release's manifest.
                release = publish(body);
                const QByteArray other(body.size(), 'o');
                _server->answer(installerPath(u"9.0"_s), {200, other});
                release.edSignature = _key.signBase64(other);
                break;
            }
            case 13:
                release = publish(body);
                release.manifest.clear();
                break;
            case 14:
                release = publish(body);
                release.length = ReleaseDownload::maxLength + 1;
                _key.signRelease(release, body, [](ReleaseManifest& manifest) {
                    manifest.length = ReleaseDownload::maxLength + 1;
                });
                break;
            case 15:
                release = publish(body);
                break;
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Update download"_s));
        auto* job = download(release, fault == 15 ? body.size() : -1);
        QCOMPARE(job->state(), ReleaseDownload::State::failed);
        QCOMPARE(int(job->failure()), failure);
        QVERIFY(job->filePath().isEmpty());
        QCOMPARE(leftOnDisk(), QStringList());
        QString error;
        QVERIFY(!_updater->install(*job, &error));
    }

    // The feed's host, and the download's host the feed names, may ask for a Windows sign-in:
    // on Windows Qt would answer NTLM and Negotiate with the employee's credentials by itself.
    // Nothing is sent again, and the employee reads why it failed.
    void windowsSignInIsNeverGiven_data() {
        QTest::addColumn<bool>("feed");
        QTest::addColumn<QByteArrayList>("challenge");
        const QList<std::pair<const char*, QByteArrayList>> challenges{
            {"NTLM", {"WWW-Authenticate: NTLM"}},
            {"Negotiate", {"WWW-Authenticate: Negotiate"}},
            {"Negotiate or NTLM", {"WWW-Authenticate: Negotiate", "WWW-Authenticate: NTLM"}},
        };
        for (const auto& [name, headers] : challenges) {
            QTest::addRow("feed, %s", name) << true << headers;
            QTest::addRow("download, %s", name) << false << headers;
        }
    }
    void windowsSignInIsNeverGiven() {
        QFETCH(bool, feed);
        QFETCH(QByteArrayList, challenge);
        const test::ReleaseServer::Answer asking{
            .status = 401, .body = "sign in", .contentType = "text/plain", .headers = challenge};
        const QRegularExpression refusal(
            QRegularExpression::escape(QString::fromLatin1(core::WindowsSignInRefused::text)));
        if (feed) {
            _server->answer(feedPath(), asking);
            QTest::ignoreMessage(QtWarningMsg, refusal);
            QCOMPARE(foreground(), Updater::CheckResult::Failed);
        } else {
            const AppcastRelease release = publish("installer", asking);
            QTest::ignoreMessage(QtWarningMsg, refusal);
            auto* job = download(release);
            QCOMPARE(job->failure(), Failure::windowsSignIn);
        }
        QCOMPARE(_server->requests.size(), 1);
        QVERIFY2(!_server->requests.constFirst().toLower().contains("\nauthorization:"),
                 _server->requests.constFirst().constData());
    }

    void oldDownloadFoldersGoByTheUpdatersClock_data() {
        QTest::addColumn<int>("hoursLater");
        QTest::addColumn<bool>("kept");
        QTest::newRow("an hour later") << 1 << true;
        QTest::newRow("a day and an hour later") << 25 << false;
    }

    void oldDownloadFoldersGoByTheUpdatersClock() {
        QFETCH(int, hoursLater);
        QFETCH(bool, kept);
        QVERIFY(QDir(_downloads->path()).mkdir(u"velmo-update-earlier"_s));
        // The folder was written just now; only the updater's clock has moved on.
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
        auto updater = std::make_shared<Updater>(
            _server->url(u"/updates"_s), _key.publicKeyBase64(), nullptr,
            std::make_shared<test::ManualClock>(now + std::chrono::hours(hoursLater)));
        updater->setDownloadFolderRoot(_downloads->path());
        delete updater->download(publish("installer"), nullptr);
        QCOMPARE(leftOnDisk().contains(u"velmo-update-earlier"_s), kept);
    }

    void cancelledDownloadLeavesNoFile() {
        auto* job = _updater->download(publish(QByteArray(64 * 1024, 'v'), {.stallAfter = 1000}),
                                       _updater.get());
        QSignalSpy progressed(job, &ReleaseDownload::progressed);
        QSignalSpy finished(job, &ReleaseDownload::finished);
        job->start();
        QTRY_VERIFY(job->received() == 1000);
        QCOMPARE(progressed.last(), (QVariantList{qint64(1000), qint64(64 * 1024)}));
        QCOMPARE(leftOnDisk().size(), 1);
        job->cancel();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(job->failure(), Failure::cancelled);
        QCOMPARE(leftOnDisk(), QStringList());
    }

    // A full disk, as the file system reports it: writes past a size limit fail.
    void fullDiskLeavesNoFile() {
#ifdef Q_OS_UNIX
        const auto release = publish(QByteArray(256 * 1024, 'v'));
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 16 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be saved"_s));
        auto* job = download(release);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(job->failure(), Failure::notSaved);
        QCOMPARE(leftOnDisk(), QStringList());
#else
        QSKIP("needs a file size limit");
#endif
    }

    void installerCommandsPerPlatform_data() {
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("command");  // empty: not an installer there
        const auto windows = int(OperatingSystem::windows);
        const auto linux = int(OperatingSystem::linux);
        QTest::newRow("msi") << windows << u"C:/Temp/velmo-update-1/Velmo 2.0.MSI"_s
                             << QStringList{windowsSystemFolder() + u"\\msiexec.exe"_s, u"/i"_s,
                                            QDir::toNativeSeparators(
                                                u"C:/Temp/velmo-update-1/Velmo 2.0.MSI"_s),
                                            u"/passive"_s, u"/norestart"_s};
        // An EXE would run as whatever it is; msiexec installs only a package.
        QTest::newRow("exe") << windows << u"C:/Temp/velmo-setup.exe"_s << QStringList();
        // Through the shell: a noexec mount cannot stop it.
        QTest::newRow("linux run")
            << linux << u"/tmp/velmo.run"_s << QStringList{u"/bin/sh"_s, u"/tmp/velmo.run"_s};
        QTest::newRow("exe on linux") << linux << u"/tmp/velmo-setup.exe"_s << QStringList();
        QTest::newRow("archive on linux") << linux << u"/tmp/velmo.tar.gz"_s << QStringList();
        QTest::newRow("script on windows") << windows << u"C:/velmo.run"_s << QStringList();
    }
    void installerCommandsPerPlatform() {
        QFETCH(int, system);
        QFETCH(QString, file);
        QFETCH(QStringList, command);
        const auto launch = InstallerLaunchPlan::forFile(file, OperatingSystem(system));
        QCOMPARE(launch.has_value(), !command.isEmpty());
        if (launch) {
            QCOMPARE(QStringList{launch->program} + launch->arguments, command);
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
