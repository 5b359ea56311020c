#include "ui_kit/components/app_loader.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmo::ui_kit {

namespace {

// One turn of the head every 1.33 s, the arc growing and shrinking twice per turn, like the
// platform's indeterminate progress ring.
constexpr int cycleMs = 1333 * 2;

}  // namespace

AppLoader::AppLoader(AppLoaderSize size, QWidget* parent) : QWidget(parent), _size(size) {
    setFixedSize(edgeLength(size), edgeLength(size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Loading"));
    _spin.setStartValue(0.0);
    _spin.setEndValue(1.0);
    _spin.setDuration(cycleMs);
    _spin.setLoopCount(-1);
    connect(&_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize AppLoader::sizeHint() const {
    return {edgeLength(_size), edgeLength(_size)};
}

void AppLoader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _spin.start();
}

void AppLoader::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _spin.stop();
}

void AppLoader::paintEvent(QPaintEvent*) {
    const qreal t = _spin.currentValue().toReal();  // 0..1 over one cycle
    const qreal stroke = strokeWidth();
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);

    // Two grow/shrink phases per cycle; the whole ring also rotates steadily.
    const qreal phase = std::fmod(t * 2.0, 1.0);
    const auto ease = [](qreal x) {
        return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
    };
    const qreal grow = phase < 0.5 ? ease(phase * 2) : 1.0;
    const qreal shrink = phase < 0.5 ? 0.0 : ease((phase - 0.5) * 2);
    const qreal minSweep = 20.0;
    const qreal maxSweep = 270.0;
    const qreal head = grow * (maxSweep - minSweep);
    const qreal tail = shrink * (maxSweep - minSweep);
    const qreal rotation = t * 720.0 + std::floor(t * 2.0) * (maxSweep - minSweep);
    const qreal start = -(rotation + tail);
    const qreal sweep = -(minSweep + head - tail);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme::colors().accent(), stroke);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawArc(ring, static_cast<int>((90.0 + start) * 16), static_cast<int>(sweep * 16));
}

}  // namespace velmo::ui_kit
