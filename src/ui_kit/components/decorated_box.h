// A plain container painted with a box decoration behind its content: a card of the fill colour
// with rounded corners, for example. It takes the layout it is given like any widget.
#pragma once

#include "ui_kit/painting/box_decoration.h"

#include <QWidget>

namespace velmo::ui_kit {

class DecoratedBox final : public QWidget {
    Q_OBJECT

public:
    explicit DecoratedBox(BoxDecoration decoration, QWidget* parent = nullptr);

    [[nodiscard]] const BoxDecoration& decoration() const { return _decoration; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxDecoration _decoration;
};

}  // namespace velmo::ui_kit
