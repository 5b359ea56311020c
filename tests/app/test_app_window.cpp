// The root window: its size from the start-up helper, the splash page at start, the footer under
// the page area and the popup layer over the page area only.
#include "app/app_window.h"
#include "app/di/init_di.h"
#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "core/localization/app_localization.h"
#include "core/platform/window/desktop_window_size_helper.h"
#include "core_ui/footer/app_footer_widget.h"
#include "core_ui/popup/error_popup_notification.h"
#include "core_ui/popup/popup_notifications_widget.h"
#include "navigation/app_router.h"
#include "support/test_support.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

// Shows real top-level windows and reads back their size, title and child geometry. Every test
// constructs its own AppWindow, while the router is fetched from the process-wide service locator.
// The set-up slot runs once, before the tests, so theme, localization and injected objects are in
// place when the first window is constructed. The two layout tests call buildRootView before they
// look for the splash page, the footer or the popup layer.
class TestAppWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        theme::installTheme(*qApp);
        core::AppLocalization::initialize();
        app::initDI();
    }

    void startsOnTheSplashPageAtTheMinimumSize() {
        app::AppWindow window;
        VELMO_AWAIT_SUCCESS(core::DesktopWindowSizeHelper::setMinWindowSize(window));
        window.buildRootView();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1150, 750));
        auto router = core::getIt().get<navigation::AppRouter>();
        QCOMPARE(router->currentRoute(), navigation::Route::splash);
        QVERIFY(window.findChild<QWidget*>(u"SplashRoute"_s));

        // Both sides are below the minimum, so the request is clamped: 800 by 500 ends up as 1150
        // by 750.
        window.resize(800, 500);
        QCOMPARE(window.size(), QSize(1150, 750));
    }

    // Built with the development deployment (as tests are), the window says so; a company
    // deployment's does not.
    void aDevelopmentBuildSaysSoInItsTitle() {
        app::AppWindow window;
        QVERIFY(window.windowTitle().endsWith(u"development build"_s));
        core::AppConfig company = core::AppConfig::fromFlavor();
        // titleFor takes the configuration as an argument, so the other title can be checked
        // without a second window or another build.
        company.backendBaseUrl = company.keycloakBaseUrl = company.updateFeedBaseUrl =
            company.googleAuthorizationEndpoint = company.googleTokenEndpoint =
                u"https://corvane.example/"_s;
        company.updatePublicKey = u"r5YvN0m8yE2m8bLr9sWq4zQy1vX0cJb7d3nL2kPq6aU="_s;
        QCOMPARE(app::AppWindow::titleFor(company), QCoreApplication::applicationName());
    }

    void popupLayerCoversThePageAreaAndNotTheFooter() {
        app::AppWindow window;
        window.buildRootView();
        window.resize(1300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* popups = window.popupLayer();
        auto* footer = window.footer();
        QVERIFY(footer->isVisible());
        const QRect pageArea = popups->geometry();
        const QRect footerArea = footer->geometry();
        QCOMPARE(pageArea.top(), 0);
        // QRect::bottom() is top plus height minus one, hence the added one: a page area of height
        // 700 starting at 0 has bottom 699, and the footer must start at 700. With the checks
        // before and after it, this leaves no gap or overlap over the window's height.
        QCOMPARE(pageArea.bottom() + 1, footerArea.top());
        QCOMPARE(footerArea.bottom() + 1, window.height());
        // A child's geometry() is relative to its parent, so the stack is compared with the
        // layer's rect(), which starts at 0,0.
        QCOMPARE(popups->stack()->geometry(), popups->rect());
        QVERIFY(footer->findChild<QWidget*>(u"versionLabel"_s));
        QVERIFY(footer->findChild<QWidget*>(u"supportItem"_s));

        auto router = core::getIt().get<navigation::AppRouter>();
        const auto id = router->showPopup(std::make_shared<core_ui::ErrorPopupNotification>(
            u"popupNotification.title.error"_s, u"errors.noInternet"_s));
        QVERIFY(!id.isEmpty());  // reached this window's layer, which lies above the footer
    }
};

QTEST_MAIN(TestAppWindow)
#include "test_app_window.moc"
