// The tray's desktop notifications: a desktop without a tray is noted once, set-up still succeeds
// (the signed-in scope never waits on it) and nothing is shown.
#include "app/notifications/tray_desktop_notifications.h"
#include "support/test_support.h"

#include <QApplication>
#include <QTest>

using namespace velmo;
using namespace velmo::app;
using namespace Qt::StringLiterals;

class TestTrayDesktopNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopWithoutTrayIsNotedOnce() {
        QTest::ignoreMessage(QtInfoMsg,
                             "Desktop notifications are off: this desktop has no system tray");
        for (int i = 0; i < 2; ++i) {
            TrayDesktopNotifications tray;
            QVERIFY(!test::await(tray.setUp(u"Velmo"_s)).error);
            QVERIFY(!tray.show(data::NotificationKind::serverLost, u"Lost"_s, u"Again"_s));
        }
    }
};

QTEST_MAIN(TestTrayDesktopNotifications)
#include "test_tray_desktop_notifications.moc"
