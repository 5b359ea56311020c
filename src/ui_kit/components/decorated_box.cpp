#include "ui_kit/components/decorated_box.h"

#include <QPainter>

namespace velmo::ui_kit {

DecoratedBox::DecoratedBox(BoxDecoration decoration, QWidget* parent)
    : QWidget(parent), _decoration(decoration) {}

void DecoratedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBoxDecoration(painter, rect(), _decoration, _decoration.color);
}

}  // namespace velmo::ui_kit
