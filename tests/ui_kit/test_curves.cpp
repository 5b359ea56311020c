/*
 * Checks the animation curves and the gesture opacity arithmetic as plain functions of numbers,
 * with no widget and no clock. Qt Test runs a slot whose name ends in _data first to fill a table,
 * then the slot it is named after once per row, where QFETCH reads the columns by name. A row
 * pairs its inputs with a result worked out by hand, so a change to a curve or a formula needs new
 * figures here. The fading rows also fit the decelerate curve, so changing that one can fail both
 * tables.
 */
#include "ui_kit/animation/curves.h"
#include "ui_kit/gesture_area/gesture_opacity.h"

#include <QTest>

#include <functional>

using namespace velmo::ui_kit;

using Curve = std::function<double(double)>;
// QTest stores the curve column as a metatype, so this has to stand before the first addColumn or
// QFETCH of a Curve.
Q_DECLARE_METATYPE(Curve)

class CurvesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void curveValues_data() {
        QTest::addColumn<Curve>("curve");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        // Points on each Bézier at parameter 0.5: x = 0.375(x1 + x2) + 0.125, y likewise.
        const Curve decelerate = animation::decelerate;
        // The functions are held as Curve because a streamed value has to have exactly its
        // column's type; a bare function name would not match.
        const Curve easeIn = animation::easeIn;
        const Curve easeOut = animation::easeOut;
        const Curve easeOutCubic = animation::easeOutCubic;
        const Curve emphasized = animation::emphasizedEaseInOut;
        QTest::newRow("decelerate 0") << decelerate << 0.0 << 0.0;
        QTest::newRow("decelerate 0.5") << decelerate << 0.5 << 0.75;
        QTest::newRow("decelerate 1") << decelerate << 1.0 << 1.0;
        // Worked with the formula above: 0.375 × 1.42 + 0.125 = 0.6575 and 0.375 × 1 + 0.125 =
        // 0.5.
        QTest::newRow("easeIn mid") << easeIn << 0.6575 << 0.5;
        QTest::newRow("easeOut mid") << easeOut << 0.3425 << 0.5;
        QTest::newRow("easeOutCubic mid") << easeOutCubic << 0.33875 << 0.72875;
        QTest::newRow("easeOutCubic 1") << easeOutCubic << 1.0 << 1.0;
        QTest::newRow("emphasized 0") << emphasized << 0.0 << 0.0;
        // The curve is two pieces that meet at (0.166666, 0.4). This row is the midpoint of the
        // first piece before the joint, and the row after the joint is that of the second.
        QTest::newRow("emphasized first half") << emphasized << 0.0895833 << 0.0725;
        QTest::newRow("emphasized joint") << emphasized << 0.166666 << 0.4;
        QTest::newRow("emphasized second half") << emphasized << 0.3177083 << 0.8575;
        QTest::newRow("emphasized 1") << emphasized << 1.0 << 1.0;
    }

    void curveValues() {
        QFETCH(Curve, curve);
        QFETCH(double, t);
        QFETCH(double, expected);
        // An absolute tolerance, since the sample points are rounded and a relative comparison is
        // of no use where 0 is expected.
        QVERIFY2(std::abs(curve(t) - expected) < 1e-4,
                 qPrintable(QString::number(curve(t), 'f', 6)));
    }

    void curvesAreMonotone() {
        for (const Curve& curve :
             {Curve(animation::easeIn), Curve(animation::easeOut), Curve(animation::easeOutCubic),
              Curve(animation::emphasizedEaseInOut)}) {
            double previous = 0.0;
            for (int i = 1; i <= 1000; ++i) {
                const double value = curve(i / 1000.0);
                // The slack lets rounding through where a curve is nearly flat.
                QVERIFY(value >= previous - 1e-9);
                previous = value;
            }
            // The last step is 1000 / 1000.0, exactly 1, so this checks the end point of the
            // curve.
            QCOMPARE(previous, 1.0);
        }
    }

    // The resulting opacities of the configurations the system uses.
    void gestureOpacities_data() {
        QTest::addColumn<double>("tapOpacity");
        QTest::addColumn<std::optional<double>>("hoverOpacity");
        QTest::addColumn<bool>("fadesOnHover");
        QTest::addColumn<double>("tweenEnd");
        QTest::addColumn<double>("pressed");
        QTest::addColumn<double>("hovered");
        QTest::addColumn<double>("hoverTarget");
        using Opt = std::optional<double>;
        // The figures fit 1 − 0.5 × (1 − 0.7²) = 0.745: the target 0.3 goes through decelerate,
        // then scales the way from 1 down to the tween's end.
        QTest::newRow("fade, tap 0.5") << 0.5 << Opt{} << true << 0.5 << 0.5 << 0.745 << 0.3;
        QTest::newRow("fade, hover 0.85, tap 0.7")
            << 0.7 << Opt{0.85} << true << 0.7 << 0.7 << 0.775 << 0.5;
        QTest::newRow("color, tap 0.5") << 0.5 << Opt{} << false << 0.5 << 0.5 << 1.0 << 0.3;
        QTest::newRow("custom, tap 0.7") << 0.7 << Opt{} << false << 0.7 << 0.7 << 1.0 << 0.7;
        // A tap opacity of 1 cannot fade; the hover target must stay finite.
        QTest::newRow("tap 1") << 1.0 << Opt{} << true << 1.0 << 1.0 << 1.0 << 0.0;
        // A hover opacity below the tap opacity becomes the tween's end.
        QTest::newRow("hover below tap")
            << 0.5 << Opt{0.3} << true << 0.3 << 0.657143 << 0.3 << 1.0;
    }

    void gestureOpacities() {
        QFETCH(double, tapOpacity);
        QFETCH(std::optional<double>, hoverOpacity);
        QFETCH(bool, fadesOnHover);
        QFETCH(double, tweenEnd);
        QFETCH(double, pressed);
        QFETCH(double, hovered);
        QFETCH(double, hoverTarget);
        const double end = gesture::opacityTweenEnd(tapOpacity, hoverOpacity);
        QCOMPARE(end, tweenEnd);
        const double tap = gesture::tapTarget(tapOpacity, hoverOpacity);
        // Looser than the checks below because 0.657143 in the last row is rounded to six places.
        QVERIFY(std::abs(gesture::shownOpacity(end, tap) - pressed) < 1e-6);
        const double hover = gesture::hoverTarget(tapOpacity, hoverOpacity);
        QVERIFY2(std::abs(hover - hoverTarget) < 1e-9, qPrintable(QString::number(hover)));
        // Without a hover fade the target is still worked out and checked, but the area stays at
        // full opacity.
        const double shownHovered = fadesOnHover ? gesture::shownOpacity(end, hover) : 1.0;
        QVERIFY2(std::abs(shownHovered - hovered) < 1e-9,
                 qPrintable(QString::number(shownHovered)));
    }

    void actionTarget_data() {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("target");
        QTest::newRow("equal to end") << 0.5 << 0.5 << 1.0;
        // (0.6 − 0.5) / (1 − 0.5) = 0.2. The row above is the exception: an opacity equal to the
        // end gives 1, where this sum would give 0.
        QTest::newRow("above end") << 0.6 << 0.5 << 0.2;
        QTest::newRow("between") << 0.85 << 0.7 << 0.5;
        // (1.3 − 0.9) / (1 − 0.9) = 4, held to 1.
        QTest::newRow("beyond full opacity clamps") << 1.3 << 0.9 << 1.0;
    }

    void actionTarget() {
        QFETCH(double, opacity);
        QFETCH(double, end);
        QFETCH(double, target);
        QVERIFY(std::abs(gesture::actionTarget(opacity, end) - target) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(CurvesTest)
#include "test_curves.moc"
