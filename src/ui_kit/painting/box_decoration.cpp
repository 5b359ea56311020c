/*
 * Paints a box in layers, from the shadow up through the fill to the border. The shadow comes from
 * a mask of the box's shape that is blurred, tinted and cached, with the offset applied only when
 * it is drawn. Larger rectangles share one small shadow image, cut into nine parts and stretched,
 * while circles, small boxes and fractional pixel ratios get an image for their exact size. The
 * margin around a shadow follows from the same sigma as the blur, so the two must change together.
 * The cache is a function-level static without a lock, so painting has to stay on one thread.
 */
#include "ui_kit/painting/box_decoration.h"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace velmo::ui_kit {

using namespace Qt::StringLiterals;

namespace {

// The usual conversion from a blur radius to a Gaussian sigma.
double sigmaFor(double blurRadius) {
    // A blur radius of 8 gives 8 * 0.57735 + 0.5, about 5.12; zero or less gives 0, which means no
    // blur at all.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
}

// Three box-blur passes per axis approximate a Gaussian; only the alpha channel matters.
void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0) {
        return;
    }
    // The half-width of the box in pixels, at least 1. A sigma of 5.12 gives 4.81, rounded to 5,
    // so the window is 11 pixels wide and three passes spread the edge by 15.
    const int radius = std::max(1, static_cast<int>(std::lround(sigma * 0.94)));
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> uchar& {
                return horizontal ? image.scanLine(l)[i] : image.scanLine(i)[l];
            };
            for (int i = 0; i < length; ++i) {
                // The line is copied first, because the running sum below still needs old values
                // of pixels that have already been overwritten.
                line[static_cast<size_t>(i)] = at(i);
            }
            int sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                // Pixels outside the image count as 0 while the divisor stays the full window, so
                // the alpha fades out towards the image's edge.
                sum += (i >= 0 && i < length) ? line[static_cast<size_t>(i)] : 0;
            }
            const int window = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                at(i) = static_cast<uchar>(sum / window);
                const int out = i - radius;
                const int in = i + radius + 1;
                // Slides the window by one pixel, so the cost of a line does not depend on the
                // radius. With radius 5, moving from pixel 10 to 11 drops pixel 5 and adds pixel
                // 16.
                sum -= (out >= 0) ? line[static_cast<size_t>(out)] : 0;
                sum += (in < length) ? line[static_cast<size_t>(in)] : 0;
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

QPainterPath shapePath(const QRectF& box, double radius, BoxShape shape) {
    QPainterPath path;
    if (shape == BoxShape::circle) {
        path.addEllipse(box);
    } else if (radius > 0) {
        path.addRoundedRect(box, radius, radius);
    } else {
        path.addRect(box);
    }
    return path;
}

// The blurred, tinted shadow of a box of this size, cached.
const QImage& shadowImage(const QSizeF& size, double radius, BoxShape shape,
                          const BoxShadow& shadow, double margin, qreal dpr) {
    // Whatever changes the pixels must be in the key. The margin is left out because it follows
    // from blur and spread, and the offset because it only moves the finished image.
    const QString key = u"%1x%2|%3|%4|%5|%6|%7|%8"_s.arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(static_cast<int>(shape))
                            .arg(shadow.color.rgba())
                            .arg(shadow.blurRadius)
                            .arg(shadow.spreadRadius)
                            .arg(dpr);
    // Holds up to 64 images, each at the default cost of 1, and owns them. The returned reference
    // is good only until a later insert evicts its image, so callers draw at once and don't keep
    // it.
    static QCache<QString, QImage> cache(64);
    if (const QImage* cached = cache.object(key)) {
        return *cached;
    }
    const QSizeF full = size + QSizeF(2 * margin, 2 * margin);
    QImage mask((full * dpr).toSize(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(dpr, dpr);
        const QRectF spread = QRectF(QPointF(margin, margin), size)
                                  .adjusted(-shadow.spreadRadius, -shadow.spreadRadius,
                                            shadow.spreadRadius, shadow.spreadRadius);
        maskPainter.fillPath(
            shapePath(spread, radius > 0 ? radius + shadow.spreadRadius : 0, shape), Qt::black);
    }
    blurAlpha(mask, sigmaFor(shadow.blurRadius) * dpr);
    auto* tinted = new QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted->fill(Qt::transparent);
    {
        QPainter tint(tinted);
        tint.drawImage(0, 0, mask);
        // SourceIn keeps the mask's alpha and replaces its colour, so the shadow colour's own
        // alpha scales the result.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted->rect(), shadow.color);
    }
    // Set only after tinting, which works in device pixels; from here on the image draws at its
    // logical size.
    tinted->setDevicePixelRatio(dpr);
    cache.insert(key, tinted);
    return *tinted;
}

}  // namespace

double BoxShadow::extent() const {
    // Three sigmas cover practically all of the blur. With blur 8, spread 0 and an offset of (0,
    // 4) this is 16 + 4 = 20, the larger offset axis being used for all four sides.
    return std::ceil(spreadRadius + 3.0 * sigmaFor(blurRadius)) +
           std::ceil(std::max(std::abs(offset.x()), std::abs(offset.y())));
}

void paintBoxShadow(QPainter& painter, const QRectF& box, double radius, BoxShape shape,
                    const BoxShadow& shadow) {
    if (shadow.color.alpha() == 0 || box.isEmpty()) {
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double margin = std::ceil(shadow.spreadRadius + 3.0 * sigmaFor(shadow.blurRadius));
    const QPointF origin = box.topLeft() - QPointF(margin, margin) + shadow.offset;

    // A rectangle's shadow is the same along its straight edges, so one small shadow serves
    // every size: its corners drawn as they are, its one-pixel middle stretched. Panels that
    // animate their width then never blur again.
    const double corner = 2 * margin + std::ceil(radius + shadow.spreadRadius);
    // Beyond `corner` the blur no longer feels the rounded corner. With radius 12, blur 8 and no
    // spread, the margin is 16, the corner 2 * 16 + 12 = 44 and the small box 2 * 28 + 1 = 57
    // wide.
    const QSizeF small(2 * (corner - margin) + 1, 2 * (corner - margin) + 1);
    // The box must be larger than the small one so that the middle is stretched, not squeezed. A
    // whole pixel ratio keeps the cuts on pixel boundaries: at 1.5 a cut at 45 would fall on 67.5.
    const bool sliced = shape == BoxShape::rectangle && box.width() > small.width() &&
                        box.height() > small.height() && std::abs(dpr - std::round(dpr)) < 1e-9;
    if (!sliced) {
        painter.drawImage(origin, shadowImage(box.size(), radius, shape, shadow, margin, dpr));
        return;
    }
    const QImage& image = shadowImage(small, radius, shape, shadow, margin, dpr);
    const double full = small.width() + 2 * margin;  // logical size of the small image
    // Logical edges of the three columns and rows, in the source and on the target.
    const double source[4] = {0, corner, full - corner, full};
    const QSizeF target = box.size() + QSizeF(2 * margin, 2 * margin);
    const double xs[4] = {0, corner, target.width() - corner, target.width()};
    const double ys[4] = {0, corner, target.height() - corner, target.height()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF to(origin.x() + xs[column], origin.y() + ys[row],
                            xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            // The source rectangle is counted in the image's own pixels, hence the factor `dpr`;
            // the target is in logical units.
            const QRectF from(source[column] * dpr, source[row] * dpr,
                              (source[column + 1] - source[column]) * dpr,
                              (source[row + 1] - source[row]) * dpr);
            painter.drawImage(to, image, from);
        }
    }
}

void paintBoxDecoration(QPainter& painter, const QRectF& box, const BoxDecoration& decoration,
                        std::optional<QColor> fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (decoration.shadow) {
        paintBoxShadow(painter, box, decoration.radius, decoration.shape, *decoration.shadow);
    }
    const QPainterPath path = shapePath(box, decoration.radius, decoration.shape);
    // Without a `fill` the inside stays unpainted; the decoration's own colour is not used as a
    // fallback.
    if (fill && fill->alpha() > 0) {
        painter.fillPath(path, *fill);
    }
    if (decoration.borderColor && decoration.borderWidth > 0) {
        // A pen paints half its width on each side of the path, so the path is moved in by that
        // half to keep the border inside the box. A width of 1 on radius 12 is drawn 0.5 further
        // in with radius 11.5.
        const double half = decoration.borderWidth / 2.0;
        QPen pen(*decoration.borderColor, decoration.borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shapePath(box.adjusted(half, half, -half, -half),
                                   std::max(0.0, decoration.radius - half), decoration.shape));
    }
    painter.restore();
}

}  // namespace velmo::ui_kit
