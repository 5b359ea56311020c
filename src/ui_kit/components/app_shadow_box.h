// A white panel with one soft shadow around it. The shadow reaches beyond the panel, so it is
// painted by a companion widget placed just under the panel in the same parent.
#pragma once

#include "ui_kit/painting/box_decoration.h"

#include <QPointer>
#include <QWidget>

namespace velmo::ui_kit {

class AppShadowBox : public QWidget {
    Q_OBJECT

public:
    // The kit's shadow: `shadow` colour, blur 4, spread 4, no offset.
    [[nodiscard]] static BoxShadow defaultShadow();

    explicit AppShadowBox(QWidget* child = nullptr, QWidget* parent = nullptr);
    ~AppShadowBox() override;

    void setChild(QWidget* child);
    [[nodiscard]] QWidget* child() const { return _child; }
    [[nodiscard]] QWidget* shadowWidget() const { return _shadow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeShadow();

    QPointer<QWidget> _child;
    QPointer<QWidget> _shadow;
    BoxShadow _boxShadow;
};

}  // namespace velmo::ui_kit
