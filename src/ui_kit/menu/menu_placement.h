// Where a drop-down menu goes, from its anchor's place in the window: centred under the anchor
// when there is room on the right, else hugging the window's right edge; below the anchor when
// there is no room above it, against the bottom when there is too little room below.
#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velmo::ui_kit {

struct MenuPlacement {
    QMarginsF margin;
    int alignX = 0;  // -1 start, 0 centre, +1 end
    int alignY = 0;  // -1 top, 0 centre, +1 bottom

    bool operator==(const MenuPlacement&) const = default;
};

// `anchor` in window coordinates (absent before it has been laid out); `insets`: the distance
// kept from the window's edges. The menu's height is taken to be its width.
[[nodiscard]] MenuPlacement calculateMenuMarginAndAlign(std::optional<QRectF> anchor, QSizeF window,
                                                        double menuWidth, QMarginsF insets);

// The menu's rectangle inside the window for a placement and the menu's size.
[[nodiscard]] QRectF placeMenu(const MenuPlacement& placement, QSizeF window, QSizeF menu);

}  // namespace velmo::ui_kit
