// The clickable surface: inert without an action, and its hover and press fades, each checked at
// exact moments of an animation clock the test moves by hand.
#include "support/hover_events.h"
#include "support/manual_animation_driver.h"
#include "theme/metrics.h"
#include "ui_kit/animation/curves.h"
#include "ui_kit/gesture_area/gesture_area.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

using namespace velmo::ui_kit;
using namespace std::chrono_literals;

namespace {

using velmo::test::enter;
using velmo::test::leave;

// The area's callbacks keep a bare pointer to this, so a test declares its counters before the
// area and they outlive it.
struct Counters {
    int taps = 0;
    int enters = 0;
    int exits = 0;
};

// Takes the hover configuration by value and overwrites its onEnter and onExit, so callbacks set
// by a test would be lost. Without an action onTap stays empty, and that alone makes the area
// inert. The caller owns the area, which is shown as a window of its own.
std::unique_ptr<GestureArea> makeArea(HoverConfiguration hover, double tapOpacity,
                                      Counters* counters, bool withAction = true) {
    hover.onEnter = [counters] { ++counters->enters; };
    hover.onExit = [counters] { ++counters->exits; };
    TapConfiguration tap{tapOpacity, {}};
    if (withAction) {
        tap.onTap = [counters] { ++counters->taps; };
    }
    auto area = std::make_unique<GestureArea>(new QLabel(QStringLiteral("Content")), hover, tap,
                                              BoxDecoration{QColor(Qt::white)});
    // A known size, so that a test can pick a point that is surely outside.
    area->resize(120, 40);
    area->show();
    return area;
}

}  // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so no test
// inherits another's clock. The areas are locals of the test bodies and are gone before cleanup
// drops the driver.
class GestureAreaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<velmo::test::ManualAnimationDriver> _time;

    // Runs the animations to their end; how long that took, in whole frames.
    std::chrono::milliseconds settle(const GestureArea& area) {
        // Stops on the area's own state, not after a set time, so fades that follow one another
        // are run through in one call.
        return _time->runWhile([&area] { return area.isAnimating(); });
    }

private Q_SLOTS:
    void init() { _time = std::make_unique<velmo::test::ManualAnimationDriver>(); }
    void cleanup() { _time.reset(); }

    void disabledAreaIsInert() {
        Counters counters;
        QWidget below;
        below.setCursor(Qt::IBeamCursor);
        auto area = makeArea({HoverEffect::fadeAndColor, QColor(Qt::red)}, 0.5, &counters, false);
        area->setParent(&below);
        below.show();
        // makeArea has set both hover callbacks here, so it is the missing onTap that disables the
        // area.
        QVERIFY(area->isInteractionDisabled());
        // A widget without this attribute reports its parent's cursor, which is why the area was
        // put into a parent with a shape of its own.
        QVERIFY(!area->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(area->cursor().shape(), Qt::IBeamCursor);  // the cursor below shows
        enter(area.get());
        QTest::mouseClick(area.get(), Qt::LeftButton);
        leave(area.get());
        QCOMPARE(counters.enters, 0);
        QCOMPARE(counters.exits, 0);
        QCOMPARE(counters.taps, 0);
        QVERIFY(!area->isHovered());
        QVERIFY(!area->isPressed());
        QVERIFY(!area->isAnimating());
        QCOMPARE(area->contentOpacity(), 1.0);
        // Leaves the unique_ptr as the only owner. The area is declared after its parent, so it is
        // also destroyed first.
        area->setParent(nullptr);
    }

    void interactiveAreaShowsClickCursor() {
        Counters counters;
        auto area = makeArea({}, 0.5, &counters);
        QVERIFY(area->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(area->cursor().shape(), Qt::PointingHandCursor);
    }

    // A quick click shows the whole press fade, then settles on the hover look, then on leaving
    // goes back to full opacity.
    void quickClickShowsFullPressFade() {
        Counters counters;
        auto area = makeArea({HoverEffect::fade}, 0.5, &counters);
        enter(area.get());
        settle(*area);
        // 0.745 is the hover look for a tap opacity of 0.5: 1 − 0.5 × (1 − 0.7²).
        QVERIFY(std::abs(area->contentOpacity() - 0.745) < 1e-6);

        // The click starts and ends at the hover look, so its dip shows only in the values passed
        // on the way.
        double lowest = 1.0;
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(area->child()->graphicsEffect());
        QVERIFY(effect);
        connect(effect, &QGraphicsOpacityEffect::opacityChanged, this,
                [&lowest](qreal opacity) { lowest = std::min(lowest, opacity); });
        // Released before the press fade has moved at all.
        QTest::mousePress(area.get(), Qt::LeftButton);
        QTest::mouseRelease(area.get(), Qt::LeftButton);
        // The tap counts on release, before the clock has moved, and does not wait for the fade.
        QCOMPARE(counters.taps, 1);
        settle(*area);
        // The fade went all the way down to the tap opacity although the button was up before its
        // first frame.
        QVERIFY2(lowest <= 0.5 + 1e-9, qPrintable(QString::number(lowest)));
        QVERIFY(std::abs(area->contentOpacity() - 0.745) < 1e-6);

        leave(area.get());
        settle(*area);
        QCOMPARE(area->contentOpacity(), 1.0);
    }

    void keyboardActivatesInteractiveAreasOnly() {
        Counters counters;
        auto area = makeArea({}, 0.5, &counters);
        // Tab reaches the area, but a click does not move the focus to it.
        QCOMPARE(area->focusPolicy(), Qt::TabFocus);
        QTest::keyClick(area.get(), Qt::Key_Space);
        QTest::keyClick(area.get(), Qt::Key_Return);
        QCOMPARE(counters.taps, 2);
        Counters none;
        auto inert = makeArea({}, 0.5, &none, false);
        QCOMPARE(inert->focusPolicy(), Qt::NoFocus);
        // The key goes straight to the widget, focused or not, so this tests the key handling
        // itself and not just the focus policy.
        QTest::keyClick(inert.get(), Qt::Key_Space);
        QCOMPARE(none.taps, 0);
    }

    void releaseOutsideCancelsTheTap() {
        Counters counters;
        auto area = makeArea({}, 0.5, &counters);
        QTest::mousePress(area.get(), Qt::LeftButton);
        // The area is 120 by 40, so this point is well outside. The press has to end there all the
        // same, without a tap.
        QTest::mouseRelease(area.get(), Qt::LeftButton, {}, QPoint(500, 500));
        QCOMPARE(counters.taps, 0);
        QVERIFY(!area->isPressed());
    }

    void colorEffectFollowsFinalPointerPosition_data() {
        QTest::addColumn<int>("moves");
        // Even steps enter and odd steps leave, so 2 moves end outside and 3 end inside.
        QTest::newRow("in then out") << 2;
        QTest::newRow("in, out, in") << 3;
    }

    void colorEffectFollowsFinalPointerPosition() {
        QFETCH(int, moves);
        Counters counters;
        auto area = makeArea({HoverEffect::color, QColor(Qt::blue)}, 0.5, &counters);
        for (int i = 0; i < moves; ++i) {
            (i % 2 == 0) ? enter(area.get()) : leave(area.get());
            // The animation gets a little time between moves and is run to its end only after the
            // last one, so an earlier crossing must not decide the result.
            _time->advanceBy(20ms);
        }
        const bool inside = moves % 2 == 1;
        settle(*area);
        QCOMPARE(area->colorValue(), inside ? 1.0 : 0.0);
        // White is the decoration makeArea gives the area, its colour at rest.
        QCOMPARE(area->backgroundColor()->rgba(), QColor(inside ? Qt::blue : Qt::white).rgba());
        QCOMPARE(area->contentOpacity(), 1.0);  // color alone never fades
    }

    void hoverColorUpdateRetargetsWithoutJump() {
        Counters counters;
        auto area = makeArea({HoverEffect::color, QColor(Qt::blue)}, 0.5, &counters);
        enter(area.get());
        settle(*area);
        HoverConfiguration next{HoverEffect::color, QColor(Qt::green)};
        area->setHoverConfiguration(next);
        // The controller stays at 1: the new colour shows at once, with no trip through white.
        QCOMPARE(area->colorValue(), 1.0);
        // Nothing has moved the clock since the change, so the new colour cannot have come from an
        // animation.
        QCOMPARE(area->backgroundColor()->rgba(), QColor(Qt::green).rgba());
    }

    void customEffectCallsBackButOnlyFadesOnPress() {
        Counters counters;
        auto area = makeArea({HoverEffect::custom}, 0.7, &counters);
        // Two rounds, to show that the callbacks run at each crossing and not just the first.
        for (int i = 0; i < 2; ++i) {
            enter(area.get());
            leave(area.get());
        }
        QCOMPARE(counters.enters, 2);
        QCOMPARE(counters.exits, 2);
        enter(area.get());
        // The custom effect leaves the hover look to its callbacks, so entering starts no fade.
        QVERIFY(!area->isAnimating());
        QCOMPARE(area->contentOpacity(), 1.0);
        QTest::mousePress(area.get(), Qt::LeftButton);
        settle(*area);
        QVERIFY(std::abs(area->contentOpacity() - 0.7) < 1e-9);
        QTest::mouseRelease(area.get(), Qt::LeftButton);
        settle(*area);
        // The pointer is still inside, yet the opacity returns to 1 because this effect has no
        // hover opacity to stop at.
        QCOMPARE(area->contentOpacity(), 1.0);
    }

    void animationsTakeTheirDurations() {
        Counters counters;
        auto area = makeArea({HoverEffect::fade}, 0.5, &counters);
        // Each ends in the first frame at or past its duration.
        const auto endsAfter = [](std::chrono::milliseconds took, int durationMs) {
            // The clock moves in whole frames, so the time taken may overshoot the duration by
            // less than one frame.
            return took.count() >= durationMs &&
                   took < std::chrono::milliseconds(durationMs) +
                              velmo::test::ManualAnimationDriver::frame;
        };
        QTest::mousePress(area.get(), Qt::LeftButton);
        const auto press = settle(*area);
        QVERIFY2(endsAfter(press, velmo::theme::durations::towardsAction),
                 qPrintable(QString::number(press.count())));
        QTest::mouseRelease(area.get(), Qt::LeftButton);
        // Both come before the clock moves again, and the press fade has already ended, so the
        // time measured is one way back to rest.
        leave(area.get());
        const auto release = settle(*area);
        QVERIFY2(endsAfter(release, velmo::theme::durations::backToRest),
                 qPrintable(QString::number(release.count())));
    }
};

QTEST_MAIN(GestureAreaTest)
#include "test_gesture_area.moc"
