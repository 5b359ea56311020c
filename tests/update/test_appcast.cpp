// Reading the appcast: both places a version can be written, which items are usable, the newest
// release for this system, build numbers against marketing versions, critical releases, dotted
// version order, and feeds that must be refused.
#include "update/appcast/appcast.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace velmo::update;
using namespace Qt::StringLiterals;

namespace {

QByteArray feed(const QByteArray& items) {
    return "<?xml version='1.0' encoding='utf-8'?>\n"
           "<rss version='2.0' "
           "xmlns:sparkle='http://www.andymatuschak.org/xml-namespaces/sparkle'\n"
           "     xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
           "  <channel>\n"
           "    <title>Velmo</title>\n"
           "    <link>https://updates.example.com/</link>" +
           items +
           "\n"
           "  </channel>\n"
           "</rss>";
}

}  // namespace

class TestAppcast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBothVersionStyles() {
        const auto releases = Appcast::parse(
            feed("\n"
                 "    <item>\n"
                 "      <title>Velmo 1.2.0</title>\n"
                 "      <sparkle:version>1.2.0.15</sparkle:version>\n"
                 "      <sparkle:shortVersionString>1.2.0</sparkle:shortVersionString>\n"
                 "      "
                 "<sparkle:releaseNotesLink>https://updates.example.com/notes/1.2.0.html</"
                 "sparkle:releaseNotesLink>\n"
                 "      <pubDate>Mon, 04 Mar 2024 10:00:00 +0000</pubDate>\n"
                 "      <enclosure url='https://updates.example.com/velmo-1.2.0.exe' length='123'\n"
                 "                 type='application/octet-stream' sparkle:os='windows'\n"
                 "                 sparkle:edSignature=' c2lnbmF0dXJl '/>\n"
                 "    </item>\n"
                 "    <item>\n"
                 "      <title>Velmo 1.1</title>\n"
                 "      <enclosure url='https://updates.example.com/velmo-1.1.exe' "
                 "sparkle:version='1.1'\n"
                 "                 length='100' type='application/octet-stream'/>\n"
                 "    </item>"));
        QCOMPARE(releases.size(), 2u);
        QCOMPARE(releases[0],
                 (AppcastRelease{u"Velmo 1.2.0"_s, u"1.2.0.15"_s, u"1.2.0"_s,
                                 QUrl(u"https://updates.example.com/notes/1.2.0.html"_s),
                                 QUrl(u"https://updates.example.com/velmo-1.2.0.exe"_s), true,
                                 QString(), false, 123, u"c2lnbmF0dXJl"_s}));
        QVERIFY(!releases[1].versionIsBuildNumber);
        QCOMPARE(releases[1].length, 100);
        QVERIFY(releases[1].edSignature.isEmpty());
        // Without a short version the version itself is shown; no notes link gives none.
        QCOMPARE(releases[1].displayVersion, u"1.1"_s);
        QVERIFY(releases[1].releaseNotesUrl.isEmpty());
    }

    void leavesOutUnusableItems() {
        const auto releases = Appcast::parse(feed(
            "\n"
            "    <item><title>no version</title><enclosure url='https://e.com/a.exe'/></item>\n"
            "    <item><title>no enclosure</title><sparkle:version>9.0</sparkle:version></item>\n"
            "    <item><title>script enclosure</title><sparkle:version>9.1</sparkle:version>\n"
            "      <enclosure url='javascript:alert(1)'/></item>\n"
            "    <item><title>local file</title><sparkle:version>9.2</sparkle:version>\n"
            "      <enclosure url='file:///C:/Windows/System32/cmd.exe'/></item>\n"
            "    <item><title>named version</title><sparkle:version>beta</sparkle:version>\n"
            "      <enclosure url='https://e.com/b.exe'/></item>\n"
            "    <item><title>named short version</title><sparkle:version>31</sparkle:version>\n"
            "      <sparkle:shortVersionString>latest</sparkle:shortVersionString>\n"
            "      <enclosure url='https://e.com/d.exe'/></item>\n"
            "    <item><title>usable</title><sparkle:version>2.0</sparkle:version>\n"
            "      <sparkle:releaseNotesLink>file:///etc/passwd</sparkle:releaseNotesLink>\n"
            "      <enclosure url='https://e.com/c.exe'/></item>"));
        QCOMPARE(releases.size(), 1u);
        QCOMPARE(releases[0].title, u"usable"_s);
        // A notes link the browser should not be sent to is dropped, the release kept.
        QVERIFY(releases[0].releaseNotesUrl.isEmpty());
    }

    // The browser is sent to these links: https, or plain http to a loopback address only.
    void linksNeedTlsExceptForLoopback_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("kept");
        QTest::newRow("https") << u"https://updates.example.com/v.exe"_s << true;
        QTest::newRow("http elsewhere") << u"http://updates.example.com/v.exe"_s << false;
        QTest::newRow("http loopback") << u"http://127.0.0.1:8787/v.exe"_s << true;
        QTest::newRow("http localhost name") << u"http://localhost:8787/v.exe"_s << false;
        QTest::newRow("wss") << u"wss://updates.example.com/v.exe"_s << false;
    }
    void linksNeedTlsExceptForLoopback() {
        QFETCH(QString, url);
        QFETCH(bool, kept);
        const QByteArray item =
            "\n<item><sparkle:version>3.0</sparkle:version><sparkle:releaseNotesLink>" +
            url.toUtf8() + "</sparkle:releaseNotesLink><enclosure url='" + url.toUtf8() +
            "'/></item>";
        const auto releases = Appcast::parse(feed(item));
        QCOMPARE(releases.size(), kept ? 1u : 0u);
        if (kept) {
            QCOMPARE(releases[0].downloadUrl, QUrl(url));
            QCOMPARE(releases[0].releaseNotesUrl, QUrl(url));
        }
        // The notes link alone is dropped; the release stays with a safe enclosure.
        const QByteArray notesOnly =
            "\n<item><sparkle:version>3.0</sparkle:version><sparkle:releaseNotesLink>" +
            url.toUtf8() +
            "</sparkle:releaseNotesLink><enclosure url='https://e.com/v.exe'/></item>";
        QCOMPARE(Appcast::parse(feed(notesOnly)).at(0).releaseNotesUrl.isEmpty(), !kept);
    }

    void latestIsTheHighestVersionNotTheFirstItem() {
        const auto releases =
            Appcast::parse(feed("\n"
                                "    <item><sparkle:version>1.9.0</sparkle:version><enclosure "
                                "url='https://e.com/1.9.exe'/></item>\n"
                                "    <item><sparkle:version>1.10.0</sparkle:version><enclosure "
                                "url='https://e.com/1.10.exe'/></item>\n"
                                "    <item><sparkle:version>1.2</sparkle:version><enclosure "
                                "url='https://e.com/1.2.exe'/></item>\n"
                                // a high build number does not make an older version newer
                                "    <item><sparkle:version>900</sparkle:version>"
                                "<sparkle:shortVersionString>1.3</sparkle:shortVersionString>"
                                "<enclosure url='https://e.com/1.3.exe'/></item>"));
        QCOMPARE(Appcast::latest(releases)->version, u"1.10.0"_s);
        QVERIFY(!Appcast::latest({}).has_value());
    }

    // In the usual form sparkle:version is the build number and the short version the marketing
    // one. Marketing versions decide, or a feed host could pass an old release off as newer by
    // adding a short version to it; the build number only breaks a tie.
    void comparesBuildNumbersWhenTheFeedGivesBoth_data() {
        QTest::addColumn<QByteArray>("versions");
        QTest::addColumn<QString>("programVersion");
        QTest::addColumn<QString>("programBuild");
        QTest::addColumn<int>("comparison");
        const QByteArray both =
            "<sparkle:version>27</sparkle:version>"
            "<sparkle:shortVersionString>1.4.0</sparkle:shortVersionString>";
        QTest::newRow("same build") << both << u"1.4.0"_s << u"27"_s << 0;
        QTest::newRow("newer build") << both << u"1.4.0"_s << u"26"_s << 1;
        QTest::newRow("older build") << both << u"1.5.0"_s << u"31"_s << -1;
        QTest::newRow("older version, higher build") << both << u"1.5.0"_s << u"3"_s << -1;
        QTest::newRow("newer version, lower build") << both << u"1.3.0"_s << u"40"_s << 1;
        QTest::newRow("no build number: marketing versions") << both << u"1.3.9"_s << u"dev"_s << 1;
        QTest::newRow("no build number, same version") << both << u"1.4.0"_s << u""_s << 0;
        QTest::newRow("dotted build breaks no tie")
            << QByteArray(
                   "<sparkle:version>27.1</sparkle:version>"
                   "<sparkle:shortVersionString>1.4.0</sparkle:shortVersionString>")
            << u"1.4.0"_s << u"27"_s << 0;
        // An old release signed in one form, replayed with a short version added.
        QTest::newRow("short version added to an old release")
            << QByteArray(
                   "<sparkle:version>1.1.9</sparkle:version>"
                   "<sparkle:shortVersionString>1.1.9</sparkle:shortVersionString>")
            << u"1.4.0"_s << u"1"_s << -1;
        QTest::newRow("one form: marketing versions")
            << QByteArray("<sparkle:version>1.4.0</sparkle:version>") << u"1.4.0"_s << u"27"_s << 0;
    }
    void comparesBuildNumbersWhenTheFeedGivesBoth() {
        QFETCH(QByteArray, versions);
        QFETCH(QString, programVersion);
        QFETCH(QString, programBuild);
        QFETCH(int, comparison);
        const auto releases = Appcast::parse(
            feed("<item>" + versions + "<enclosure url='https://e.com/v.exe'/></item>"));
        QCOMPARE(releases.size(), 1u);
        const auto result = Appcast::compareWithProgram(releases[0], programVersion, programBuild);
        QVERIFY(result);
        QCOMPARE(*result < 0 ? -1 : (*result > 0 ? 1 : 0), comparison);
    }

    void skipsReleasesForANewerSystemAndKeepsTheCriticalMark() {
        const auto releases = Appcast::parse(
            feed("<item><sparkle:version>3.0</sparkle:version>"
                 "<sparkle:minimumSystemVersion>10.0.22000</sparkle:minimumSystemVersion>"
                 "<enclosure url='https://e.com/3.0.exe'/></item>"
                 "<item><sparkle:version>2.5</sparkle:version><sparkle:criticalUpdate/>"
                 "<sparkle:minimumSystemVersion>10.0.17763</sparkle:minimumSystemVersion>"
                 "<enclosure url='https://e.com/2.5.exe'/></item>"));
        QCOMPARE(Appcast::latest(releases, u"10.0.22631"_s)->version, u"3.0"_s);
        const auto older = Appcast::latest(releases, u"10.0.19045"_s);
        QCOMPARE(older->version, u"2.5"_s);
        QVERIFY(older->critical);
        QVERIFY(!Appcast::latest(releases, u"6.1"_s));
        QVERIFY(!releases[0].critical);
    }

    void emptyChannelHasNoReleases() { QVERIFY(Appcast::parse(feed("")).empty()); }

    void refusesWhatIsNotAnAppcast_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html error page") << QByteArray("<html><body>Not found</body></html>");
        QTest::newRow("truncated")
            << feed("<item><sparkle:version>2.0</sparkle:version>").left(200);
        QTest::newRow("unclosed item")
            << QByteArray("<rss><channel><item><title>x</title></channel></rss>");
        QTest::newRow("rss without channel") << QByteArray("<rss version=\"2.0\"></rss>");
        QTest::newRow("json") << QByteArray("{'version': '2.0'}");
        // Well-formed, and refused all the same.
        QTest::newRow("document type with entities")
            << feed("<item><title>&a;</title></item>")
                   .replace("?>\n<rss", "?>\n<!DOCTYPE rss [<!ENTITY a \"aaaa\">]>\n<rss");
        // The same in UTF-16, where the bytes "<!DOCTYPE" never appear.
        const QString utf16 = QString::fromUtf8(
            feed("<item><title>&a;</title></item>")
                .replace("?>\n<rss", "?>\n<!DOCTYPE rss [<!ENTITY a \"aaaa\">]>\n<rss")
                .replace("utf-8", "utf-16"));
        QTest::newRow("document type in UTF-16")
            << QByteArray("\xff\xfe") +
                   QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    }
    void refusesWhatIsNotAnAppcast() {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(AppcastError, Appcast::parse(document));
    }

    void comparesDottedVersionsNumerically_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("minor 10 after 9") << u"1.10.0"_s << u"1.9.0"_s << 1;
        QTest::newRow("missing parts are zero") << u"1.2"_s << u"1.2.0"_s << 0;
        QTest::newRow("older") << u"1.0.0"_s << u"1.0.1"_s << -1;
        QTest::newRow("build part counts") << u"1.2.0.15"_s << u"1.2.0"_s << 1;
        QTest::newRow("surrounding space") << u" 2.0 "_s << u"2"_s << 0;
    }
    void comparesDottedVersionsNumerically() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const auto result = Appcast::compareVersions(a, b);
        QVERIFY(result.has_value());
        QCOMPARE((*result > 0) - (*result < 0), sign);
    }

    void versionsThatAreNotDottedNumbersDoNotCompare_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("empty") << QString();
        QTest::newRow("suffix") << u"1.2.0-beta"_s;
        QTest::newRow("leading v") << u"v1.2"_s;
        QTest::newRow("double dot") << u"1..2"_s;
        QTest::newRow("trailing dot") << u"1.2."_s;
    }
    void versionsThatAreNotDottedNumbersDoNotCompare() {
        QFETCH(QString, version);
        QVERIFY(!Appcast::compareVersions(version, u"1.0"_s).has_value());
    }

    // The feed is read before anything in it is checked, so the Windows build's Qt reader
    // carries the fixes Qt published after 6.4.2 (scripts/windows-patches): each input ends in
    // the fixed reader's own error, where 6.4.2 crashed, read outside its buffer or looped.
    void windowsQtCarriesTheFeedReaderFixes_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");
        QTest::newRow("CVE-2023-37369: prefix longer than its name")
            << "<" + QByteArray(4000, 'a') + ":" + QByteArray(97, 'b')
            << u"Length of XML attribute name exceeds implemnetation limits (4KiB characters)."_s;
        QTest::newRow("CVE-2023-38197: a second document type")
            << QByteArray("<!DOCTYPE a [<!ENTITY x 'y'>]><!DOCTYPE b [<!ENTITY z 'w'>]><a/>")
            << u"Found second DTD token in Prolog."_s;
        QTest::newRow("CVE-2023-38197: a document type in the body")
            << QByteArray("<a><!DOCTYPE b [<!ENTITY z 'w'>]></a>")
            << u"Unexpected token type DTD in Body."_s;
    }
    void windowsQtCarriesTheFeedReaderFixes() {
#ifndef Q_OS_WIN
        QSKIP(
            "the Linux build reads with the distribution's Qt; these fixes are the Windows "
            "build's");
#endif
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        QXmlStreamReader reader(document);
        while (!reader.atEnd()) {
            reader.readNext();
        }
        QCOMPARE(reader.errorString(), error);
    }
};

QTEST_GUILESS_MAIN(TestAppcast)
#include "test_appcast.moc"
