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
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
}

// Three box-blur passes per axis approximate a Gaussian; only the alpha channel matters.
void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0) {
        return;
    }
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
                line[static_cast<size_t>(i)] = at(i);
            }
            int sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                sum += (i >= 0 && i < length) ? line[static_cast<size_t>(i)] : 0;
            }
            const int window = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                at(i) = static_cast<uchar>(sum / window);
                const int out = i - radius;
                const int in = i + radius + 1;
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

}  // namespace

double BoxShadow::extent() const {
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
    const QSizeF full = box.size() + QSizeF(2 * margin, 2 * margin);
    const QString key = u"%1x%2|%3|%4|%5|%6|%7|%8"_s.arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(static_cast<int>(shape))
                            .arg(shadow.color.rgba())
                            .arg(shadow.blurRadius)
                            .arg(shadow.spreadRadius)
                            .arg(dpr);
    static QCache<QString, QImage> cache(64);
    QImage* image = cache.object(key);
    if (!image) {
        QImage mask((full * dpr).toSize(), QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter maskPainter(&mask);
            maskPainter.setRenderHint(QPainter::Antialiasing);
            maskPainter.scale(dpr, dpr);
            const QRectF spread = QRectF(QPointF(margin, margin), box.size())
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
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted->rect(), shadow.color);
        }
        tinted->setDevicePixelRatio(dpr);
        image = tinted;
        cache.insert(key, tinted);
    }
    painter.drawImage(box.topLeft() - QPointF(margin, margin) + shadow.offset, *image);
}

void paintBoxDecoration(QPainter& painter, const QRectF& box, const BoxDecoration& decoration,
                        std::optional<QColor> fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (decoration.shadow) {
        paintBoxShadow(painter, box, decoration.radius, decoration.shape, *decoration.shadow);
    }
    const QPainterPath path = shapePath(box, decoration.radius, decoration.shape);
    if (fill && fill->alpha() > 0) {
        painter.fillPath(path, *fill);
    }
    if (decoration.borderColor && decoration.borderWidth > 0) {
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
