// Navigation always leaves exactly one page, and popups reach the layer that hosts the pages.
#include "navigation/app_router.h"
#include "navigation/popup_host.h"
#include "support/test_support.h"

#include <QTest>
#include <QVBoxLayout>

using namespace velmo::navigation;
using namespace Qt::StringLiterals;

namespace {

// Ignores the notification and answers "id-1", "id-2" and so on, so a test can pass nullptr and
// still tell from the returned id that its call reached this host.
class RecordingHost final : public QWidget, public PopupHost {
public:
    QString showPopup(std::shared_ptr<const velmo::core_ui::PopupNotification>) override {
        ++shown;
        return u"id-"_s + QString::number(shown);
    }
    int shown = 0;
};

// Counts the stack's own visible children whose object name ends in "Route". isVisible() is false
// while an ancestor is hidden, so the host has to be shown first or the count stays 0.
int livePages(QWidget* stack) {
    int count = 0;
    for (auto* child : stack->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        count += child->isVisible() && child->objectName().endsWith(u"Route"_s) ? 1 : 0;
    }
    return count;
}

}  // namespace

class TestAppRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsOnTheSplashPageAndKeepsOnePage() {
        AppRouter router;
        RecordingHost host;
        auto* stack = router.buildNavigator(&host);
        host.show();
        QCOMPARE(router.currentRoute(), Route::splash);
        QCOMPARE(stack->currentPage()->objectName(), u"SplashRoute"_s);

        VELMO_AWAIT_SUCCESS(router.goToNonAuthZone());
        QCOMPARE(router.currentRoute(), Route::signIn);
        QCOMPARE(router.stackDepth(), 1);
        QCOMPARE(livePages(stack), 1);

        VELMO_AWAIT_SUCCESS(router.goToAuthZone());
        QCOMPARE(router.currentRoute(), Route::home);
        QCOMPARE(livePages(stack), 1);
    }

    void signInPageTwiceGivesAFreshPage() {
        AppRouter router;
        int built = 0;
        router.setPageFactory(Route::signIn, [&] {
            ++built;
            return new QWidget();
        });
        RecordingHost host;
        // The factory above is set before the stack is built and before any sign-in page is asked
        // for, so `built` counts each of them.
        auto* stack = router.buildNavigator(&host);
        VELMO_AWAIT_SUCCESS(router.goToNonAuthZone());
        // QPointer turns null when its widget is destroyed, so the old page can be watched without
        // keeping a dangling pointer.
        QPointer<QWidget> first = stack->currentPage();
        VELMO_AWAIT_SUCCESS(router.goToNonAuthZone());
        QCOMPARE(built, 2);
        QVERIFY(stack->currentPage() != first.data());
        QTRY_VERIFY(first.isNull());  // the replaced page is destroyed
    }

    void routesAreDeclaredInOrder() {
        QCOMPARE(routes[0].path, "/");
        QCOMPARE(routeInfo(Route::signIn).path, "/sign-in-screen");
        QCOMPARE(routeInfo(Route::home).name, "HomeRoute");
        QCOMPARE(initialRoute(), Route::splash);
    }

    void showPopupFindsTheHostAboveThePages() {
        AppRouter router;
        RecordingHost host;
        auto* layout = new QVBoxLayout(&host);
        // The stack is built without a host and gets its parent only here, when the layout hands
        // it to `host`. The router therefore has to find the layer through the stack's parents
        // when the popup is shown.
        layout->addWidget(router.buildNavigator());
        QCOMPARE(router.showPopup(nullptr), u"id-1"_s);
        QCOMPARE(host.shown, 1);
    }

    // Covers both ways to have no layer: no stack built yet, and a stack whose parent is a plain
    // QWidget that is no PopupHost.
    void showPopupWithoutPagesOrLayerFails() {
        AppRouter router;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)router.showPopup(nullptr));
        QWidget plain;
        (void)router.buildNavigator(&plain);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)router.showPopup(nullptr));
    }
};

QTEST_MAIN(TestAppRouter)
#include "test_app_router.moc"
