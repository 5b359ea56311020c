// The appcast updater against a feed server on loopback: a newer release is offered once per
// background check but again on request, the same or an older one is not, and an unreachable,
// failing, hanging or malformed feed is logged without disturbing the caller.
#include "core/auto_update/app_auto_update_helper.h"
#include "core/auto_update/app_update_di.h"
#include "core/auto_update/appcast/appcast_updater.h"
#include "core/auto_update/use_case/check_update_use_case.h"
#include "core/auto_update/use_case/setup_auto_update_use_case.h"
#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace velmo;
using namespace velmo::core;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Answers every request with the configured status and body, or never answers.
class FeedServer final : public QTcpServer {
public:
    int status = 200;
    QByteArray body;
    bool hang = false;
    QStringList paths;

    FeedServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (auto* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

    [[nodiscard]] QString url(const QString& path = u"/updates/windows/appcast.xml"_s) const {
        return u"http://127.0.0.1:%1%2"_s.arg(serverPort()).arg(path);
    }

private:
    void serve(QTcpSocket* socket) {
        auto& buffer = _buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        paths << QString::fromLatin1(buffer.split(' ').value(1));
        buffer.clear();
        if (hang) {
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " Status\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> _buffers;
};

QByteArray appcastWith(const QByteArray& version) {
    return "<?xml version='1.0'?>\n"
           "<rss version='2.0' "
           "xmlns:sparkle='http://www.andymatuschak.org/xml-namespaces/sparkle'>\n"
           "  <channel><title>Velmo</title>\n"
           "    <item>\n"
           "      <title>Velmo " +
           version +
           "</title>\n"
           "      "
           "<sparkle:releaseNotesLink>https://updates.example.com/notes.html</"
           "sparkle:releaseNotesLink>\n"
           "      <enclosure url='https://updates.example.com/velmo-setup.exe' sparkle:version='" +
           version + "' sparkle:shortVersionString='" + version +
           "' length='1'\n"
           "                 type='application/octet-stream'/>\n"
           "    </item>\n"
           "  </channel>\n"
           "</rss>";
}

class RecordingPrompt final : public UpdatePrompt {
public:
    std::vector<std::pair<AppcastRelease, QString>> shown;
    void showUpdate(const AppcastRelease& release, const QString& currentVersion) override {
        shown.emplace_back(release, currentVersion);
    }
};

}  // namespace

class TestAppcastUpdater : public QObject {
    Q_OBJECT

    std::unique_ptr<FeedServer> _server;
    std::shared_ptr<RecordingPrompt> _prompt;
    std::shared_ptr<AppcastUpdater> _updater;

    AppcastUpdater::CheckResult check(AppcastUpdater::CheckKind kind) {
        auto outcome = test::await(_updater->check(kind), 10'000);
        return outcome.value.value_or(AppcastUpdater::CheckResult::NoFeed);
    }
    AppcastUpdater::CheckResult foreground() {
        return check(AppcastUpdater::CheckKind::Foreground);
    }

private Q_SLOTS:
    void initTestCase() {
        QCoreApplication::setApplicationName(u"Velmo"_s);
        QCoreApplication::setApplicationVersion(u"1.2.0"_s);
    }

    void init() {
        _server = std::make_unique<FeedServer>();
        QVERIFY(_server->isListening());
        _prompt = std::make_shared<RecordingPrompt>();
        _updater = std::make_shared<AppcastUpdater>([prompt = _prompt] { return prompt; });
        QVERIFY(!test::await(_updater->setFeedUrl(_server->url())).error);
    }

    void cleanup() {
        _updater.reset();
        _server.reset();
    }

    void offersANewerRelease() {
        _server->body = appcastWith("1.10.0");
        QCOMPARE(foreground(), AppcastUpdater::CheckResult::UpdateAvailable);
        QCOMPARE(_server->paths, QStringList{u"/updates/windows/appcast.xml"_s});
        QCOMPARE(_prompt->shown.size(), 1u);
        const auto& [release, current] = _prompt->shown.front();
        QCOMPARE(release.displayVersion, u"1.10.0"_s);
        QCOMPARE(release.downloadUrl, QUrl(u"https://updates.example.com/velmo-setup.exe"_s));
        QCOMPARE(current, u"1.2.0"_s);
    }

    void sameOrOlderReleaseIsNotOffered_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("same") << QByteArray("1.2");
        QTest::newRow("older") << QByteArray("1.1.9");
    }
    void sameOrOlderReleaseIsNotOffered() {
        QFETCH(QByteArray, version);
        _server->body = appcastWith(version);
        QCOMPARE(foreground(), AppcastUpdater::CheckResult::UpToDate);
        QVERIFY(_prompt->shown.empty());
    }

    // Until the first release is published the feed is an empty channel: nothing to offer and
    // nothing wrong.
    void aFeedThatPublishesNothingYetIsUpToDateQuietly() {
        _server->body = QByteArray(
            "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Velmo</title>"
            "</channel></rss>");
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        QCOMPARE(foreground(), AppcastUpdater::CheckResult::UpToDate);
        QVERIFY(_prompt->shown.empty());
    }

    void backgroundChecksOfferAReleaseOnceForegroundChecksAgain() {
        _server->body = appcastWith("2.0");
        QCOMPARE(check(AppcastUpdater::CheckKind::Background),
                 AppcastUpdater::CheckResult::UpdateAvailable);
        QCOMPARE(check(AppcastUpdater::CheckKind::Background),
                 AppcastUpdater::CheckResult::UpdateAvailable);
        QCOMPARE(_prompt->shown.size(), 1u);
        QCOMPARE(foreground(), AppcastUpdater::CheckResult::UpdateAvailable);
        QCOMPARE(_prompt->shown.size(), 2u);
        // A still newer release is news again.
        _server->body = appcastWith("2.1");
        QCOMPARE(check(AppcastUpdater::CheckKind::Background),
                 AppcastUpdater::CheckResult::UpdateAvailable);
        QCOMPARE(_prompt->shown.size(), 3u);
    }

    void badFeedsAreLoggedNotThrown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("log");
        QTest::newRow("not found")
            << 404 << QByteArray("<html>gone</html>") << u"could not be read: 404"_s;
        QTest::newRow("server error") << 500 << QByteArray() << u"could not be read: 500"_s;
        QTest::newRow("malformed") << 200 << QByteArray("<rss><channel><item>")
                                   << u"Update check failed: Appcast is not well-formed XML"_s;
        QTest::newRow("not an appcast") << 200 << QByteArray("{\"latest\": \"9.0\"}")
                                        << u"Update check failed: Appcast is not"_s;
        QTest::newRow("no usable release")
            << 200 << appcastWith("nightly") << u"lists no usable release"_s;
    }
    void badFeedsAreLoggedNotThrown() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, log);
        _server->status = status;
        _server->body = body;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(log)));
        QCOMPARE(foreground(), AppcastUpdater::CheckResult::Failed);
        QVERIFY(_prompt->shown.empty());
    }

    void unreachableFeedIsLogged() {
        const QString url = _server->url();
        _server.reset();  // nothing listens on that port any more
        QVERIFY(!test::await(_updater->setFeedUrl(url)).error);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read"_s));
        QCOMPARE(foreground(), AppcastUpdater::CheckResult::Failed);
    }

    void foregroundCheckReturnsAtOnceAndOffersLater() {
        _server->hang = true;
        QSignalSpy finished(_updater.get(), &AppcastUpdater::checkFinished);
        const auto started = test::await(_updater->checkForUpdatesInForeground(), 100);
        QVERIFY(started.finished && !started.error);
        QTRY_COMPARE(_server->paths.size(), 1);
        QVERIFY(finished.isEmpty());
        // A second check while the first waits on the feed is dropped, not queued.
        QCOMPARE(foreground(), AppcastUpdater::CheckResult::Busy);

        // With an answering feed the offer follows the call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read"_s));
        cleanup();
        init();
        _server->body = appcastWith("3.0");
        QVERIFY(test::await(_updater->checkForUpdatesInForeground()).finished);
        QTRY_COMPARE(_prompt->shown.size(), 1u);
    }

    void updaterMayGoAwayDuringACheck() {
        _server->hang = true;
        QVERIFY(test::await(_updater->checkForUpdatesInForeground()).finished);
        QTRY_COMPARE(_server->paths.size(), 1);
        QPointer<AppcastUpdater> watched = _updater.get();
        _updater.reset();
        // The running check keeps it alive until the feed answers or fails.
        QVERIFY(watched);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read"_s));
        _server.reset();
        QTRY_VERIFY(!watched);
    }

    void schedulesHourlyChecksOnceFeedAndIntervalAreSet() {
        auto updater = std::make_shared<AppcastUpdater>([] { return nullptr; });
        QVERIFY(!test::await(updater->setScheduledCheckInterval(3600s)).error);
        QVERIFY(!updater->isScheduled());
        QVERIFY(!test::await(updater->setFeedUrl(_server->url())).error);
        QVERIFY(updater->isScheduled());
        QCOMPARE(updater->scheduledInterval(), std::chrono::milliseconds(3'600'000));
    }

    void startSequenceOffersThroughTheRegisteredPrompt() {
        _server->body = appcastWith("4.0");
        auto& locator = getIt();
        locator.reset();
        locator.pushNewScope(u"preAuth"_s, [this] {
            auto config = std::make_shared<AppConfig>();
            config->updateFeedBaseUrl = _server->url(u"/updates"_s);
            getIt().registerSingleton<AppConfig>(config);
            AppUpdateDI::setup();
            getIt().registerSingleton<UpdatePrompt>(_prompt);
        });
        QVERIFY(!test::await(locator.get<SetupAutoUpdateUseCase>()->execute(noParams)).error);
        QVERIFY(!test::await(locator.get<CheckUpdateUseCase>()->execute(noParams)).error);
        QTRY_COMPARE(_prompt->shown.size(), 1u);
        // The feed of the platform the program runs on.
        QCOMPARE(_server->paths, QStringList{u"/updates/"_s + AppAutoUpdateHelper::feedFilePath(
                                                                  currentOperatingSystem())});
        locator.reset();
    }

    void refusesFeedAddressesItCannotRead_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << u"file:///etc/appcast.xml"_s;
        QTest::newRow("relative") << u"windows/appcast.xml"_s;
        QTest::newRow("cleartext to another host") << u"http://updates.example.com/a.xml"_s;
    }
    void refusesFeedAddressesItCannotRead() {
        QFETCH(QString, url);
        QVERIFY(test::await(_updater->setFeedUrl(url)).error);
        QCOMPARE(_updater->feedUrl(), QUrl(_server->url()));
    }
};

QTEST_GUILESS_MAIN(TestAppcastUpdater)
#include "test_appcast_updater.moc"
