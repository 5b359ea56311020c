/*
 * Paints a picture with QPainter, encodes it as PNG and keeps the bytes in a static table keyed by
 * employee and size. Nothing guards that table, so calls must come from one thread.
 */
#include "avatar.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace velmo::devstack {

QByteArray avatarPng(qint64 employeeId, int size) {
    static QHash<QPair<qint64, int>, QByteArray> cache;
    const auto key = qMakePair(employeeId, size);
    if (const auto it = cache.constFind(key); it != cache.cend()) {
        return *it;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Employee 7 gets 469 % 360 = 109. As 67 and 360 share no factor, consecutive ids repeat a
        // hue only after 360 employees.
        const int hue = static_cast<int>((employeeId * 67) % 360);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsl(hue, 140, 150));
        painter.drawEllipse(QRectF(0, 0, size, size));

        QPainterPath clip;
        clip.addEllipse(QRectF(0, 0, size, size));
        // The shoulders reach down to 1.3 times the size, so the clip trims them to the circle.
        painter.setClipPath(clip);
        painter.setBrush(QColor(255, 255, 255, 235));
        const double s = size;
        painter.drawEllipse(QRectF(s * 0.32, s * 0.18, s * 0.36, s * 0.36));
        painter.drawEllipse(QRectF(s * 0.14, s * 0.60, s * 0.72, s * 0.70));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    cache.insert(key, png);
    return png;
}

}  // namespace velmo::devstack
