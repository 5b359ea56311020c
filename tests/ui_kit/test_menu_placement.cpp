/*
 * Checks where a menu goes for a given anchor and window, as plain geometry without widgets.
 * calculateMenuMarginAndAlign turns the anchor into margins and an alignment, and placeMenu turns
 * those and the menu's size into a rectangle. The first table covers the choice of side, the last
 * test the two steps together.
 */
#include "ui_kit/menu/menu_placement.h"

#include <QTest>

using namespace velmo::ui_kit;

// An optional lets a row say "no anchor yet", which an empty rectangle could not tell from a real
// position.
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// Left, top, right, bottom: the least distance to the window's edges.
const QMarginsF insets(8, 10, 8, 10);

}  // namespace

class MenuPlacementTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placement_data() {
        QTest::addColumn<std::optional<QRectF>>("anchor");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QMarginsF>("margin");
        // −1 holds the menu to its left or top margin, 1 to its right or bottom margin.
        QTest::addColumn<int>("alignX");
        QTest::addColumn<int>("alignY");
        using A = std::optional<QRectF>;
        const QSizeF window(1000, 700);
        // roomRight = 150 − 100 − 8 = 42: centred under the anchor.
        QTest::newRow("centre 150 from the right")
            << A(QRectF(830, 16, 40, 48)) << window << QMarginsF(750, 74, 8, 10) << -1 << -1;
        // roomRight = −8: hugs the right edge.
        QTest::newRow("centre 100 from the right")
            << A(QRectF(880, 16, 40, 48)) << window << QMarginsF(8, 74, 8, 10) << 1 << -1;
        // Centring would start at 50 − 100 = −50, so the left inset of 8 takes over.
        QTest::newRow("centre 50 from the left")
            << A(QRectF(30, 16, 40, 48)) << window << QMarginsF(8, 74, 8, 10) << -1 << -1;
        // Near the bottom, with more room above: against the bottom edge.
        QTest::newRow("near the bottom")
            << A(QRectF(400, 600, 40, 48)) << window << QMarginsF(320, 10, 8, 10) << -1 << 1;
        // Room below and above: below the anchor.
        QTest::newRow("middle") << A(QRectF(400, 250, 40, 48)) << window
                                << QMarginsF(320, 308, 8, 10) << -1 << -1;
        QTest::newRow("not laid out") << A() << window << QMarginsF() << 0 << 0;
    }

    void placement() {
        QFETCH(std::optional<QRectF>, anchor);
        QFETCH(QSizeF, window);
        QFETCH(QMarginsF, margin);
        QFETCH(int, alignX);
        QFETCH(int, alignY);
        const auto result = calculateMenuMarginAndAlign(anchor, window, 200, insets);
        QCOMPARE(result.margin, margin);
        QCOMPARE(result.alignX, alignX);
        QCOMPARE(result.alignY, alignY);
    }

    void placedRectangle() {
        const QSizeF window(1000, 700);
        const auto right =
            calculateMenuMarginAndAlign(QRectF(880, 16, 40, 48), window, 200, insets);
        // x = 1000 − 8 − 200 = 792, measured from the right margin.
        QCOMPARE(placeMenu(right, window, QSizeF(200, 50)), QRectF(792, 74, 200, 50));
        const auto bottom =
            calculateMenuMarginAndAlign(QRectF(400, 600, 40, 48), window, 200, insets);
        // y = 700 − 10 − 50 = 640, measured from the bottom margin.
        QCOMPARE(placeMenu(bottom, window, QSizeF(200, 50)), QRectF(320, 640, 200, 50));
    }
};

QTEST_GUILESS_MAIN(MenuPlacementTest)
#include "test_menu_placement.moc"
