// The desktop notice of an update: the feed's version text reaches the notification server only
// in the characters a version is written with, so markup in it is never read as such.
#include "app/presence/update_notice.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

class TestUpdateNotice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionKeepsOnlyVersionCharacters_data() {
        QTest::addColumn<QString>("displayVersion");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"1.3.0"_s << u"130"_s << u"1.3.0"_s;
        QTest::newRow("build number and suffix")
            << u"1.3.0-rc.1+build 7"_s << u"7"_s << u"1.3.0-rc.1+build 7"_s;
        QTest::newRow("no shown version: the version") << QString() << u"1.3"_s << u"1.3"_s;
        QTest::newRow("markup") << u"<b>1.3</b>"_s << u"1"_s << u"b1.3b"_s;
        QTest::newRow("a picture and an entity")
            << u"1.3<img src=\"file:///x\">&amp;"_s << u"1"_s << u"1.3img srcfilexamp"_s;
        QTest::newRow("line breaks and other scripts")
            << u"1.3\n\u202Eevil"_s << u"1"_s << u"1.3evil"_s;
    }
    void versionKeepsOnlyVersionCharacters() {
        QFETCH(QString, displayVersion);
        QFETCH(QString, version);
        QFETCH(QString, shown);
        update::AppcastRelease release;
        release.displayVersion = displayVersion;
        release.version = version;
        QCOMPARE(app::noticeVersion(release), shown);
    }
};

QTEST_GUILESS_MAIN(TestUpdateNotice)
#include "test_update_notice.moc"
