// The home page as drawn: starts on General with the side bar expanded, switches to a fresh
// My devices page, and keeps the same General page across switches; the employee's menu offers
// the program-wide choices where the application has them.
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "core/localization/app_localization.h"
#include "core/platform/window/app_controls.h"
#include "core_ui/header/header_item.h"
#include "domain/connection/use_cases/observe_connection_data_use_case.h"
#include "page_fakes.h"
#include "pages/home/home_screen.h"
#include "pages/my_devices/my_devices_screen.h"
#include "support/test_support.h"
#include "theme/app_theme.h"
#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/menu/menu_wrapper.h"
#include "ui_kit/side_bar/app_side_bar.h"
#include "ui_kit/side_bar/side_bar_controller.h"
#include "ui_kit/side_bar/side_bar_list_item.h"

#include <QApplication>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// A connection that has not reported anything yet.
class QuietConnection final : public domain::ConnectionRepository {
public:
    // Nothing is ever added to the stream, so a listener is subscribed but receives no picture.
    core::Stream<domain::DeviceConnectionData> observeConnectionData() override {
        return _data.stream();
    }
    void retryNow() override {}

private:
    core::ReplayStream<domain::DeviceConnectionData> _data;
};

// Stands in for the program-wide actions: it counts the calls and keeps the login setting in
// memory, so the test can read what a menu click did without touching the system.
class RecordingControls final : public core::AppControls {
public:
    // Starts as true, so the menu must open with its box checked and the first click must clear
    // it.
    bool startAtLogin = true;
    int quits = 0;
    int copies = 0;
    int logFolderOpenings = 0;
    void copyDiagnostics() override { ++copies; }
    void openLogFolder() override { ++logFolderOpenings; }
    [[nodiscard]] bool startsAtLogin() const override { return startAtLogin; }
    void setStartsAtLogin(bool enabled) override { startAtLogin = enabled; }
    void quit() override { ++quits; }
};

}  // namespace

// Each test builds a whole HomeScreen, which takes no arguments and finds its use cases through
// the global locator. So init has to fill the locator before a screen exists, and cleanup empties
// it after the test's screen, a local, has gone.
class TestHomeScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::RouterWithPopups> _router;

private Q_SLOTS:
    void initTestCase() {
        theme::installTheme(*qApp);
        core::AppLocalization::initialize();
    }

    void init() {
        auto& locator = core::getIt();
        // A failed check in cleanup returns before its own reset, so leftovers of the test before
        // are cleared here as well.
        locator.reset();
        domain::User user;
        user.firstName = u"Ann"_s;
        user.lastName = u"Example"_s;
        auto users = std::make_shared<test::FakeUserRepository>(user);
        // Left empty, so My devices ends on its empty page in these tests.
        auto devices = std::make_shared<test::FakeDeviceRepository>();
        auto auth = std::make_shared<test::FakeAuthRepository>();
        _router = std::make_unique<test::RouterWithPopups>();
        auto scopes = std::make_shared<core::AppScopes>(std::vector<core::AppScope>{});
        locator.registerSingleton<navigation::AppRouter>(_router->router);
        test::registerUseCase<domain::GetCurrentUserUseCase>(users);
        test::registerUseCase<domain::ObserveUserUseCase>(users);
        locator.registerSingleton<domain::LogOutUseCase>(std::make_shared<domain::LogOutUseCase>(
            auth, std::make_shared<test::FakeNavigation>(), scopes));
        test::registerUseCase<domain::FetchDevicesUseCase>(devices);
        auto connection = std::make_shared<QuietConnection>();
        test::registerUseCase<domain::ObserveConnectionDataUseCase>(connection);
    }

    void cleanup() {
        // The pages' loads run in the background; none may outlive the test.
        QVERIFY(test::finishDetachedTasks());
        // The locator shares ownership of the router, so it lets go first, and the object that
        // made the router goes last.
        core::getIt().reset();
        _router.reset();
    }

    void switchesTabsKeepingTheGeneralPage() {
        pages::HomeScreen screen;
        screen.resize(1150, 700);
        screen.show();
        // Clicks need a window that is shown and laid out, so the test waits for that before it
        // sends any.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* content = screen.content();
        // Kept to compare by address at the end: coming back must show this very page, not an
        // equal new one.
        auto* general = content->generalPage();
        QCOMPARE(content->currentPage(), general);
        QVERIFY(content->sideBarController()->isExtended());
        QCOMPARE(content->sideBarController()->controller().selectedIndex(), 0);

        QTest::mouseClick(content->sideBar()->entries().at(1), Qt::LeftButton);
        // The click reaches the bloc first and the page follows its state, so both are waited for
        // in that order.
        QTRY_COMPARE(screen.bloc()->state().tabIndex, 1);
        QTRY_VERIFY(qobject_cast<pages::MyDevicesScreen*>(content->currentPage()));
        QCOMPARE(content->sideBarController()->controller().selectedIndex(), 1);

        QTest::mouseClick(content->sideBar()->entries().at(0), Qt::LeftButton);
        QTRY_COMPARE(content->currentPage(), general);
        // Leaving the tab deletes the My devices page, not just hides it, which is why the next
        // visit starts afresh.
        QTRY_VERIFY(!screen.findChild<pages::MyDevicesScreen*>());
    }

    void menuOffersStartAtLoginAndQuit() {
        auto controls = std::make_shared<RecordingControls>();
        // Registered before the screen is built, so the menu can find it. The other tests here run
        // without AppControls.
        core::getIt().registerSingleton<core::AppControls>(controls);
        pages::HomeScreen screen;
        screen.resize(1150, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* menu = screen.content()->headerItem()->menu();
        QTest::mouseClick(menu->anchor(), Qt::LeftButton);
        // These entries are used to the end of the test; the menu is not opened again between the
        // clicks.
        const auto entries = menu->layer()->menu()->entries();
        QStringList titles;
        for (auto* entry : entries) {
            titles << entry->accessibleName();
        }
        // The order counts, not only the set: the clicks below pick entries by position, with 1 as
        // Copy diagnostics, 2 as Open log folder and the last as Quit. Sign out is not clicked.
        QCOMPARE(titles, (QStringList{u"Start Velmo when I sign in"_s, u"Copy diagnostics"_s,
                                      u"Open log folder"_s, u"Sign out"_s, u"Quit Velmo"_s}));
        QVERIFY(entries.first()->checkBox()->isChecked());

        QTest::mouseClick(entries.first(), Qt::LeftButton);
        // The click must change the setting itself and also the box that shows it.
        QVERIFY(!controls->startAtLogin);
        QVERIFY(!entries.first()->checkBox()->isChecked());
        QTest::mouseClick(entries.at(1), Qt::LeftButton);
        QCOMPARE(controls->copies, 1);
        QTest::mouseClick(entries.at(2), Qt::LeftButton);
        QCOMPARE(controls->logFolderOpenings, 1);
        QTest::mouseClick(entries.last(), Qt::LeftButton);
        QCOMPARE(controls->quits, 1);
    }

    // The keyboard alone: Tab goes from the user item through the side bar entries and its
    // toggle to the page's controls, and Enter on an entry switches the page.
    void tabGoesFromTheUserItemThroughTheSideBarToThePage() {
        pages::HomeScreen screen;
        screen.resize(1150, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // QApplication::focusWidget looks at the active window, so the focus checks below need
        // this one active.
        QApplication::setActiveWindow(&screen);
        auto* content = screen.content();
        // The toggle button may not be there straight after the window appears, and the test uses
        // it later without another check.
        QTRY_VERIFY(content->sideBar()->toggleButton());
        const auto entries = content->sideBar()->entries();
        auto* anchor = content->headerItem()->menu()->anchor();

        anchor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(anchor, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entries.at(0));
        QTest::keyClick(entries.at(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entries.at(1));
        // Return chooses the entry and leaves the focus on it, so the Tab walk goes on from entry
        // 1 below.
        QTest::keyClick(entries.at(1), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<pages::MyDevicesScreen*>(content->currentPage()));
        // The Refresh control can be reached by Tab only once the loader has given way to the
        // empty page, so the test waits for that page to be visible.
        QTRY_VERIFY(content->currentPage()->findChild<QWidget*>(u"emptyPage"_s)->isVisible());

        QTest::keyClick(entries.at(1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), content->sideBar()->toggleButton()->area());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* refresh = qobject_cast<ui_kit::GestureArea*>(QApplication::focusWidget());
        // The focused widget could be of any type; a null cast here means Tab landed on something
        // other than a gesture area.
        QVERIFY(refresh);
        QCOMPARE(refresh->accessibleName(), u"Refresh"_s);
        QVERIFY(content->currentPage()->isAncestorOf(refresh));
        QTest::keyClick(refresh, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), content->sideBar()->toggleButton()->area());

        // Back to General with Shift+Tab and Space.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // The first step back goes from the toggle to entry 1, the second to entry 0.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), entries.at(0));
        // Space has to choose an entry just as Return did above.
        QTest::keyClick(entries.at(0), Qt::Key_Space);
        QTRY_COMPARE(content->currentPage(), content->generalPage());
    }
};

QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
