#include "app/tray/tray_icons.h"

#include "core/platform/desktop_settings.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace velmo::app {

namespace {

struct Tints {
    QColor fill;
    QColor mark;
};

// Filled shapes carry a white mark; on a dark taskbar their fills are a step lighter so they keep
// their contrast with it, and the outline shapes take a light grey instead of a dark one.
Tints tints(TrayState state, TrayTheme theme) {
    const bool dark = theme == TrayTheme::dark;
    const QColor white(Qt::white);
    switch (state) {
        case TrayState::signedOut:
            return {dark ? QColor(0xC9, 0xCD, 0xD3) : QColor(0x5F, 0x63, 0x68), {}};
        case TrayState::connecting:
            return {dark ? QColor(0xF6, 0xB9, 0x3B) : QColor(0xD9, 0x8A, 0x00), {}};
        case TrayState::connected:
            return {dark ? QColor(0x34, 0xD3, 0x7B) : QColor(0x1E, 0xA4, 0x5A), white};
        case TrayState::noInternet:
            return {dark ? QColor(0x9A, 0xA3, 0xB2) : QColor(0x5B, 0x64, 0x73), white};
        case TrayState::noServer:
            return {dark ? QColor(0xF0, 0x5A, 0x5B) : QColor(0xC6, 0x30, 0x31), white};
    }
    return {};
}

QPen roundPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Everything is drawn on a 32-unit square.
void drawShape(QPainter& painter, TrayState state, const Tints& tint) {
    switch (state) {
        case TrayState::signedOut: {
            painter.setPen(roundPen(tint.fill, 3.2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(16, 16), 12.4, 12.4);
            painter.drawLine(QPointF(10.5, 16), QPointF(21.5, 16));
            break;
        }
        case TrayState::connecting: {
            // Three quarters of a circle, with an arrow head at its end.
            painter.setPen(roundPen(tint.fill, 3.6));
            painter.setBrush(Qt::NoBrush);
            const QRectF ring(5.5, 5, 22, 22);
            painter.drawArc(ring, 90 * 16, -270 * 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint.fill);
            // The arc ends at the left of the circle (180°), heading up.
            const std::array<QPointF, 3> head{QPointF(5.5, 8.6), QPointF(0.6, 16.8),
                                              QPointF(10.4, 16.8)};
            painter.drawPolygon(head.data(), static_cast<int>(head.size()));
            break;
        }
        case TrayState::connected: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint.fill);
            painter.drawEllipse(QPointF(16, 16), 14, 14);
            painter.setPen(roundPen(tint.mark, 3.4));
            const std::array<QPointF, 3> tick{QPointF(9.5, 16.5), QPointF(14, 21),
                                              QPointF(22.5, 11.5)};
            painter.drawPolyline(tick.data(), static_cast<int>(tick.size()));
            break;
        }
        case TrayState::noInternet: {
            // A diamond with rounded corners.
            QPainterPath diamond;
            diamond.moveTo(16, 2.5);
            diamond.lineTo(29.5, 16);
            diamond.lineTo(16, 29.5);
            diamond.lineTo(2.5, 16);
            diamond.closeSubpath();
            painter.setPen(roundPen(tint.fill, 3));
            painter.setBrush(tint.fill);
            painter.drawPath(diamond);
            painter.setPen(roundPen(tint.mark, 3.2));
            painter.drawLine(QPointF(12, 12), QPointF(20, 20));
            painter.drawLine(QPointF(20, 12), QPointF(12, 20));
            break;
        }
        case TrayState::noServer: {
            QPainterPath triangle;
            triangle.moveTo(16, 2.5);
            triangle.lineTo(30, 28.5);
            triangle.lineTo(2, 28.5);
            triangle.closeSubpath();
            painter.setPen(roundPen(tint.fill, 2.5));
            painter.setBrush(tint.fill);
            painter.drawPath(triangle);
            painter.setPen(roundPen(tint.mark, 3.4));
            painter.drawLine(QPointF(16, 11.5), QPointF(16, 19));
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint.mark);
            painter.drawEllipse(QPointF(16, 24), 1.9, 1.9);
            break;
        }
    }
}

}  // namespace

QImage drawTrayIcon(TrayState state, TrayTheme theme, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    drawShape(painter, state, tints(state, theme));
    painter.end();
    return image;
}

QIcon trayIcon(TrayState state, TrayTheme theme) {
    QIcon icon;
    for (const int size : {16, 20, 22, 24, 32, 40, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(drawTrayIcon(state, theme, size)));
    }
    return icon;
}

TrayTheme platformTrayTheme() {
    return core::taskbarIsLight() ? TrayTheme::light : TrayTheme::dark;
}

}  // namespace velmo::app
