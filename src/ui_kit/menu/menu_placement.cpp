#include "ui_kit/menu/menu_placement.h"

#include <algorithm>

namespace velmo::ui_kit {

MenuPlacement calculateMenuMarginAndAlign(std::optional<QRectF> anchor, QSizeF window,
                                          double menuWidth, QMarginsF insets) {
    if (!anchor) {
        return {};
    }
    const double W = window.width();
    const double H = window.height();
    const double x0 = anchor->x();
    const double y0 = anchor->y();
    const double R = anchor->right();
    const double B = anchor->bottom();
    const double M = menuWidth;

    MenuPlacement result;
    const double a = M / 2.0 - anchor->width() / 2.0;
    const double roomRight = (W - R) - a - insets.right();
    double left = 0;
    if (roomRight >= 0) {
        left = std::max(x0 - a, insets.left());
        result.alignX = -1;
    } else {
        left = insets.left();
        result.alignX = 1;
    }

    const double roomBelow = (H - B) - M - insets.bottom();
    const double roomAbove = y0 - M - insets.top();
    double top = 0;
    if (roomBelow < 0 && roomBelow < roomAbove) {
        top = insets.top();
        result.alignY = 1;
    } else if (roomAbove < 0 && (H - B) > y0) {
        top = B + insets.top();
        result.alignY = -1;
    } else {
        // Otherwise below the anchor when the menu fits there, else from the window's top.
        top = roomBelow >= 0 ? B + insets.top() : insets.top();
        result.alignY = -1;
    }
    result.margin = QMarginsF(left, top, insets.right(), insets.bottom());
    return result;
}

QRectF placeMenu(const MenuPlacement& placement, QSizeF window, QSizeF menu) {
    const QRectF area = QRectF(QPointF(0, 0), window).marginsRemoved(placement.margin);
    const auto along = [](int align, double start, double length, double size) {
        if (align < 0) {
            return start;
        }
        if (align > 0) {
            return start + length - size;
        }
        return start + (length - size) / 2.0;
    };
    return QRectF(along(placement.alignX, area.left(), area.width(), menu.width()),
                  along(placement.alignY, area.top(), area.height(), menu.height()), menu.width(),
                  menu.height());
}

}  // namespace velmo::ui_kit
