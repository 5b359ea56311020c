// Where the feed lives below its base address: the path rules, what is kept of the base, one
// folder per platform, and the refusal of an address that does not parse.
#include "update/app_auto_update_helper.h"

#include <QTest>

#include <stdexcept>

using namespace velmo::core;
using namespace velmo::update;
using namespace Qt::StringLiterals;

class TestAppAutoUpdateHelper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One folder per platform: a Linux build never reads the Windows feed, so it is never
    // offered a Windows installer.
    void buildsFeedAddress_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("feed");
        const int windows = int(OperatingSystem::windows);
        QTest::newRow("path") << u"https://updates.example.com/updates/dev"_s << windows
                              << u"https://updates.example.com/updates/dev/windows/appcast.xml"_s;
        QTest::newRow("linux") << u"https://updates.example.com/updates"_s
                               << int(OperatingSystem::linux)
                               << u"https://updates.example.com/updates/linux/appcast.xml"_s;
        QTest::newRow("macos") << u"https://updates.example.com/updates"_s
                               << int(OperatingSystem::macos)
                               << u"https://updates.example.com/updates/macos/appcast.xml"_s;
        QTest::newRow("trailing slash keeps its empty segment")
            << u"https://updates.example.com/updates/dev/"_s << windows
            << u"https://updates.example.com/updates/dev//windows/appcast.xml"_s;
        QTest::newRow("empty path") << u"https://updates.example.com"_s << windows
                                    << u"https://updates.example.com/windows/appcast.xml"_s;
        QTest::newRow("root path") << u"https://updates.example.com/"_s << windows
                                   << u"https://updates.example.com/windows/appcast.xml"_s;
        // The port is where the feed server listens, so it stays.
        QTest::newRow("port") << u"http://127.0.0.1:8787/updates"_s << windows
                              << u"http://127.0.0.1:8787/updates/windows/appcast.xml"_s;
        QTest::newRow("user info, query and fragment dropped")
            << u"https://user:pw@updates.example.com/a/b?channel=beta#top"_s << windows
            << u"https://updates.example.com/a/b/windows/appcast.xml"_s;
        QTest::newRow("encoded segment kept")
            << u"https://example.com/my%20app/feeds"_s << windows
            << u"https://example.com/my%20app/feeds/windows/appcast.xml"_s;
    }
    void buildsFeedAddress() {
        QFETCH(QString, base);
        QFETCH(int, system);
        QFETCH(QString, feed);
        QCOMPARE(AppAutoUpdateHelper::addFeedFilePathToFeedUrl(base, OperatingSystem(system))
                     .toString(QUrl::FullyEncoded),
                 feed);
    }

    // Unless told otherwise, a build reads its own platform's feed.
    void aBuildReadsItsOwnPlatformsFeed() {
#ifdef Q_OS_WIN
        const QString own = u"https://updates.example.com/updates/windows/appcast.xml"_s;
#else
        const QString own = u"https://updates.example.com/updates/linux/appcast.xml"_s;
#endif
        QCOMPARE(
            AppAutoUpdateHelper::addFeedFilePathToFeedUrl(u"https://updates.example.com/updates"_s)
                .toString(),
            own);
    }

    void refusesAnAddressThatDoesNotParse_data() {
        QTest::addColumn<QString>("base");
        QTest::newRow("unclosed IPv6 host") << u"http://[::1/updates"_s;
        QTest::newRow("space in host") << u"http://exa mple.com/"_s;
        QTest::newRow("bad port") << u"http://example.com:99999999/"_s;
    }
    void refusesAnAddressThatDoesNotParse() {
        QFETCH(QString, base);
        try {
            (void)AppAutoUpdateHelper::addFeedFilePathToFeedUrl(base);
            QFAIL("expected a failure");
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString::fromUtf8(error.what()), u"Provided Url is not valid"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestAppAutoUpdateHelper)
#include "test_app_auto_update_helper.moc"
