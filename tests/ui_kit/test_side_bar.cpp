/*
 * Tests the side bar together with the controller widget that holds its selected index and its
 * extended state. A click on the toggle or a narrower window changes that state, the width and the
 * toggle's turn follow by animation, and a callback reports the change; a description set by the
 * owner animates but is not reported. The fixture logs the reports and the entry taps, so the
 * tests can check order and number as well as the final look. Mid-flight checks use a hand-moved
 * clock, the others wait in real time.
 */
#include "support/hover_events.h"
#include "support/manual_animation_driver.h"
#include "theme/app_theme.h"
#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/side_bar/app_side_bar.h"
#include "ui_kit/side_bar/side_bar_controller.h"
#include "ui_kit/side_bar/side_bar_list_item.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

using namespace velmo;
using namespace velmo::ui_kit;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using velmo::test::enter;
using velmo::test::leave;

}  // namespace

class SideBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SideBarControllerWidget> _home;
    // Lives inside the home widget and goes with it in cleanup.
    AppSideBar* _sideBar = nullptr;
    QList<bool> _extendedChanges;
    QStringList _log;

    void build(bool extended) {
        _extendedChanges.clear();
        _log.clear();
        auto* content = new QWidget();
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        const QList<SideBarItem> items{
            {u"General"_s, theme::icons::general,
             [this] {
                 // Logs the index as it is during the tap, which shows whether the action runs
                 // before or after the selection changes. The side bar is read through the member
                 // when the tap happens, so it may be assigned after this list is made.
                 _log << u"tap 0 while %1"_s.arg(
                     SideBarController::ofRequired(_sideBar).selectedIndex());
             }},
            {u"My devices"_s, theme::icons::myDevices,
             [this] {
                 _log << u"tap 1 while %1"_s.arg(
                     SideBarController::ofRequired(_sideBar).selectedIndex());
             }},
        };
        _sideBar = new AppSideBar(items);
        row->addWidget(_sideBar);
        row->addWidget(new QWidget(), 1);
        _home = std::make_unique<SideBarControllerWidget>(
            content, 0, extended, [this](bool value) { _extendedChanges << value; });
        _home->resize(1200, 800);
        _home->show();
        // The toggle is not there straight after show; it appears once the event loop has run.
        QTRY_VERIFY(_sideBar->toggleButton());
    }

    // 0.25 when extended and 0.75 when collapsed.
    double turns() const { return _sideBar->toggleButton()->turns(); }

private Q_SLOTS:
    void cleanup() { _home.reset(); }

    void startingExpandedShowsFullWidthAtOnce() {
        build(true);
        QCOMPARE(_sideBar->width(), 246);
        QCOMPARE(_sideBar->entries().first()->labelOpacity(), 1.0);
        QCOMPARE(turns(), 0.25);
        // Starting extended is a state, not a change, so no animation may run.
        QVERIFY(!_home->controller().animationController()->isAnimating());
        // The toggle's centre rides the panel's right edge, 36 below its top.
        const QRect toggle = _sideBar->toggleButton()->geometry();
        // QRect::center() rounds down: a width of 20 from 0 gives 9, and the + 1 brings it to the
        // true middle of 10.
        QCOMPARE(toggle.center().x() + 1, _sideBar->mapTo(_home.get(), QPoint(246, 0)).x());
        QCOMPARE(toggle.center().y() + 1, _sideBar->mapTo(_home.get(), QPoint(0, 36)).y());
    }

    void toggleWidensAndReverses() {
        build(false);
        QCOMPARE(_sideBar->width(), 76);
        QCOMPARE(turns(), 0.75);
        QCOMPARE(_sideBar->entries().first()->labelOpacity(), 0.0);
        auto* toggle = _sideBar->toggleButton()->area();
        {
            // Inside this block time moves only by hand. After it the real clock is back, which
            // the waiting checks below need.
            velmo::test::ManualAnimationDriver driver;
            QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
            // The change is reported at the click, not when the animation ends.
            QCOMPARE(_extendedChanges, QList<bool>{true});
            driver.advanceBy(150ms);  // half way
            // Lets the layout apply the animated width before it is read.
            QCoreApplication::processEvents();
            const int widthAtClick = _sideBar->width();
            // A wide range on purpose: the exact value depends on the curve, and only being well
            // under way matters here.
            QVERIFY2(widthAtClick > 120 && widthAtClick < 246,
                     qPrintable(QString::number(widthAtClick)));
            QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
            QCOMPARE(_extendedChanges, (QList<bool>{true, false}));
            driver.advanceBy(32ms);
            QCoreApplication::processEvents();
            const int widthAfter = _sideBar->width();
            // Back from where it stood, no jump to either end.
            QVERIFY2(widthAfter < widthAtClick && widthAfter > 76,
                     qPrintable(QString::number(widthAfter)));
            // Ends the way back before the block closes, so no half-run animation is left for the
            // real clock.
            driver.runWhile(
                [this] { return _home->controller().animationController()->isAnimating(); });
        }
        QTRY_COMPARE(_sideBar->width(), 76);
        QCOMPARE(turns(), 0.75);

        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        QTRY_COMPARE(_sideBar->width(), 246);
        QCOMPARE(turns(), 0.25);
        QCOMPARE(_sideBar->entries().first()->labelOpacity(), 1.0);
        // One report per click, with none added by the interrupted run.
        QCOMPARE(_extendedChanges, (QList<bool>{true, false, true}));
    }

    void nothingRunsOnceSettled() {
        build(false);
        auto* toggle = _sideBar->toggleButton()->area();
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        QTRY_COMPARE(_sideBar->width(), 246);
        // The toggle's own hover and press fade can outlast the widening, so it is waited for
        // separately.
        QTRY_VERIFY(!toggle->isAnimating());
        // Searches the whole tree under the home widget, so an animation or timer left running in
        // any child fails the test.
        for (auto* animation : _home->findChildren<QVariantAnimation*>()) {
            QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
        }
        for (auto* timer : _home->findChildren<QTimer*>()) {
            QVERIFY(!timer->isActive());
        }
    }

    void newDescriptionFromOwnerAnimatesWithoutReporting() {
        build(true);
        _home->setDescription(1, false);
        // The selection changes at once; only the width takes time.
        QVERIFY(_sideBar->entries().at(1)->isSelected());
        QTRY_COMPARE(_sideBar->width(), 76);
        // The callback tells the owner about changes made elsewhere, and this one came from the
        // owner.
        QVERIFY(_extendedChanges.isEmpty());
    }

    void narrowingWatch_data() {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("collapsed");
        // The first width is the baseline: 1500 − 1489 = 11 collapses, while a drop of exactly 10
        // in the next row does not.
        QTest::newRow("narrower by 11") << QList<int>{1500, 1489} << true;
        QTest::newRow("narrower by 10") << QList<int>{1500, 1490} << false;
        // Neither step is over 10, but a small step leaves the baseline alone, so the second is
        // measured from 1500: 1500 − 1488 = 12.
        QTest::newRow("twice by 6") << QList<int>{1500, 1494, 1488} << true;
        QTest::newRow("wider") << QList<int>{1500, 1900} << false;
        // Growing raises the baseline to 1900, so 1895 is a drop of just 5.
        QTest::newRow("wider, then new baseline") << QList<int>{1500, 1900, 1895} << false;
        QTest::newRow("at least 2460 wide") << QList<int>{3000, 2900} << false;
    }

    void narrowingWatch() {
        QFETCH(QList<int>, widths);
        QFETCH(bool, collapsed);
        build(true);
        // A second controller without content, fed sizes directly. It logs to the same list as the
        // home widget, which stays at its size and so adds nothing.
        SideBarControllerWidget watch(nullptr, 0, true, [this](bool v) { _extendedChanges << v; });
        for (int width : widths) {
            watch.windowMetricsChanged(QSize(width, 900));
        }
        QCOMPARE(watch.isExtended(), !collapsed);
        // At most one report, also where several widths follow each other.
        QCOMPARE(_extendedChanges, collapsed ? QList<bool>{false} : QList<bool>{});
    }

    void narrowingTheWindowCollapses() {
        build(true);
        _home->resize(1190, 800);  // the first change after start only sets the baseline
        QCOMPARE(_sideBar->width(), 246);
        // 1190 − 1100 = 90, well over the limit of 10.
        _home->resize(1100, 800);
        QTRY_COMPARE(_sideBar->width(), 76);
        QCOMPARE(_extendedChanges, QList<bool>{false});
        // Widening never extends it again by itself.
        velmo::test::ManualAnimationDriver driver;
        _home->resize(1600, 800);
        // Half the run is 150 ms, so 400 ms would show a widening in full if one had started.
        driver.advanceBy(400ms);
        QCoreApplication::processEvents();
        QCOMPARE(_sideBar->width(), 76);
        QCOMPARE(_extendedChanges, QList<bool>{false});
    }

    void entryTapRunsItsActionThenSelects() {
        build(true);
        auto* second = _sideBar->entries().at(1);
        QTest::mouseClick(second, Qt::LeftButton);
        // The index was still 0 during the action and changed afterwards.
        QCOMPARE(_log, QStringList{u"tap 1 while 0"_s});
        QVERIFY(second->isSelected());
        QVERIFY(!_sideBar->entries().at(0)->isSelected());
    }

    void hoveredThenSelectedKeepsSelectedColours() {
        build(true);
        const auto& colors = theme::colors();
        auto* second = _sideBar->entries().at(1);
        QCOMPARE(second->iconColor(), colors.secondaryInterface());
        enter(second);
        QCOMPARE(second->iconColor(), colors.accent());
        QCOMPARE(second->textColor(), colors.primaryInterface());
        QTest::mouseClick(second, Qt::LeftButton);
        // Leaving must not bring back the unselected colours, because the entry was selected while
        // hovered.
        leave(second);
        QCOMPARE(second->iconColor(), colors.accent());
        QCOMPARE(second->textColor(), colors.primaryInterface());
        QCOMPARE(second->backgroundColor()->rgba(), colors.onSelected().rgba());
        auto* first = _sideBar->entries().at(0);
        QVERIFY(!first->isSelected());
        // The entry that lost the selection has its plain background again.
        QCOMPARE(first->backgroundColor()->rgba(), colors.primary().rgba());
    }

    // In the program the toggle sits in the main window's overlay, which outlives the home page
    // when the employee signs out; the window must not paint it once the page has gone.
    void closingTheHomePageTakesTheToggleAlong() {
        QWidget window;
        window.resize(1200, 800);
        auto* content = new QWidget();
        auto* row = new QHBoxLayout(content);
        auto* sideBar = new AppSideBar({{u"General"_s, theme::icons::general, [] {}}});
        row->addWidget(sideBar);
        row->addWidget(new QWidget(), 1);
        auto* home = new SideBarControllerWidget(
            content, 0, true, [](bool) {}, &window);
        // No layout manages the home widget in this window, so it is sized by hand.
        home->resize(window.size());
        window.show();
        QTRY_VERIFY(sideBar->toggleButton());
        // Becomes null when the button is destroyed, so the checks after the deletion can tell.
        QPointer<OverlayMenuToggleButton> toggle = sideBar->toggleButton();
        // The toggle is the window's child, not the page's, so deleting the page does not delete
        // it by itself.
        QCOMPARE(toggle->parentWidget(), &window);

        delete home;
        // Hidden at once, though the button itself goes only later, through the event loop.
        QVERIFY(toggle->isHidden());
        // Paints immediately, in the time when the controller is gone and the toggle still exists.
        window.repaint();
        // The page was extended, which gave 0.25; without a controller the toggle falls back to
        // the collapsed value.
        QCOMPARE(toggle->turns(), 0.75);  // reads nothing of the gone controller
        QTRY_VERIFY(!toggle);
    }
};

QTEST_MAIN(SideBarTest)
#include "test_side_bar.moc"
