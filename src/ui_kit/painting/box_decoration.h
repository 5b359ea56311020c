// A box painted behind content: fill, border, corner radius or circle, and one soft shadow.
// Shadows are blurred once per size and colour and kept as images at the device pixel ratio.
#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace velmo::ui_kit {

struct BoxShadow {
    QColor color;
    double blurRadius = 0.0;
    double spreadRadius = 0.0;
    QPointF offset;

    // How far the shadow reaches beyond the box on each side.
    [[nodiscard]] double extent() const;
    bool operator==(const BoxShadow&) const = default;
};

enum class BoxShape { rectangle, circle };

struct BoxDecoration {
    std::optional<QColor> color;
    std::optional<QColor> borderColor;
    double borderWidth = 0.0;
    double radius = 0.0;
    BoxShape shape = BoxShape::rectangle;
    std::optional<BoxShadow> shadow;

    bool operator==(const BoxDecoration&) const = default;
};

// Paints `decoration` in `box`, with `fill` in place of the decoration's colour.
void paintBoxDecoration(QPainter& painter, const QRectF& box, const BoxDecoration& decoration,
                        std::optional<QColor> fill);
void paintBoxShadow(QPainter& painter, const QRectF& box, double radius, BoxShape shape,
                    const BoxShadow& shadow);

}  // namespace velmo::ui_kit
