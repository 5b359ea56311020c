// Painted shadows: blurred at the device pixel ratio, so a sharp screen shows the same shadow in
// finer pixels rather than a scaled-up copy of a coarse one.
#include "ui_kit/painting/box_decoration.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace velmo::ui_kit;

namespace {

QImage circleShadow(qreal dpr) {
    QImage image((QSizeF(120, 130) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintBoxShadow(painter, QRectF(30, 30, 60, 60), 0.0, BoxShape::circle,
                   BoxShadow{QColor(0, 0, 0, 90), 12.0, 7.0, QPointF(0, 4)});
    return image;
}

}  // namespace

class BoxDecorationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void circleShadowIsTheSameAtEveryPixelRatio_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("2") << 2.0;
        QTest::newRow("1.5") << 1.5;
    }

    void circleShadowIsTheSameAtEveryPixelRatio() {
        QFETCH(qreal, dpr);
        const QImage plain = circleShadow(1.0);
        const QImage sharp = circleShadow(dpr);
        // Down the vertical axis, from the circle's centre to past the shadow's reach.
        for (int y = 60; y < 130; ++y) {
            const int expected = qGray(plain.pixel(60, y));
            const QPoint at((QPointF(60.5, y + 0.5) * dpr).toPoint());
            QVERIFY2(std::abs(qGray(sharp.pixel(at)) - expected) <= 3,
                     qPrintable(QStringLiteral("y %1: %2 at 1, %3 at %4")
                                    .arg(y)
                                    .arg(expected)
                                    .arg(qGray(sharp.pixel(at)))
                                    .arg(dpr)));
        }
        // Darkest under the circle, fading out below it.
        QVERIFY(qGray(plain.pixel(60, 60)) < 200);
        QCOMPARE(qGray(plain.pixel(60, 129)), 255);
    }

    void sharpScreenGetsFinerPixels() {
        // A coarse shadow scaled up would come in pairs of equal pixels; within the falloff
        // below the circle, neighbours at twice the density differ.
        const QImage sharp = circleShadow(2.0);
        int differing = 0;
        for (int y = 2 * 94; y < 2 * 114; y += 2) {
            differing += sharp.pixel(120, y) != sharp.pixel(120, y + 1) ? 1 : 0;
        }
        QVERIFY2(differing >= 5, qPrintable(QString::number(differing)));
    }
};

QTEST_MAIN(BoxDecorationTest)
#include "test_box_decoration.moc"
