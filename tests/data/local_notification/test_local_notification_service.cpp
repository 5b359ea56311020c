// Desktop notifications: set up under the application name, a failed set-up logged and never
// blocking (nothing is shown through it after), and the registration ready after its set-up over
// the platform's notifications.
#include "core/di/service_locator.h"
#include "data/local_notification/local_notification_di.h"
#include "data/local_notification/local_notification_service.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

class RecordingNotifications final : public DesktopNotifications {
public:
    QStringList names;
    QStringList shown;
    bool fail = false;
    QCoro::Task<void> setUp(const QString& appName) override {
        names << appName;
        if (fail) {
            throw std::runtime_error("notification service unavailable");
        }
        co_return;
    }
    bool show(NotificationKind, const QString& title, const QString&) override {
        shown << title;
        return true;
    }
};

}  // namespace

class TestLocalNotificationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(u"Velmo"_s); }

    void setsUpUnderTheApplicationName() {
        auto notifications = std::make_shared<RecordingNotifications>();
        LocalNotificationService service(notifications);
        QVERIFY(!test::await(service.init()).error);
        QCOMPARE(notifications->names, QStringList{u"Velmo"_s});
        QVERIFY(service.isAvailable());
        QVERIFY(service.notify(NotificationKind::sessionEnded, u"Signed out"_s, u"Again"_s));
        QCOMPARE(notifications->shown, QStringList{u"Signed out"_s});
    }

    void failedSetUpIsLoggedAndCompletes() {
        auto notifications = std::make_shared<RecordingNotifications>();
        notifications->fail = true;
        LocalNotificationService service(notifications);
        QTest::ignoreMessage(
            QtWarningMsg,
            "Desktop notifications could not be set up: notification service unavailable");
        const auto outcome = test::await(service.init());
        QVERIFY(outcome.finished && !outcome.error);
        QVERIFY(!service.isAvailable());
        QVERIFY(!service.notify(NotificationKind::sessionEnded, u"Signed out"_s, u"Again"_s));
        QVERIFY(notifications->shown.isEmpty());
    }

    void registrationIsReadyOnceSetUpHasRun() {
        auto& locator = core::getIt();
        locator.reset();
        locator.registerFactory<DesktopNotifications>(
            [] { return std::make_shared<RecordingNotifications>(); });
        locator.pushNewScope(u"auth"_s, [] { LocalNotificationDI::setup(); });
        VELMO_AWAIT_SUCCESS(locator.allReady());
        QVERIFY(locator.isReady<LocalNotificationService>());
        QVERIFY(locator.get<LocalNotificationService>() != nullptr);
        VELMO_AWAIT_SUCCESS(locator.popScope());
        QVERIFY(!locator.isRegistered<LocalNotificationService>());
        locator.reset();
    }
};

QTEST_MAIN(TestLocalNotificationService)
#include "test_local_notification_service.moc"
