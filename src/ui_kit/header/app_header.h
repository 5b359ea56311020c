// The band across the top of the home window: the logo in a block as wide as the expanded side
// bar, then the trailing item on the right.
#pragma once

#include "ui_kit/components/app_shadow_box.h"

namespace velmo::ui_kit {

class AppHeader final : public AppShadowBox {
    Q_OBJECT

public:
    static constexpr int height = 80;
    static constexpr int logoBlockWidth = 246;

    explicit AppHeader(QWidget* trailing, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* logo() const { return _logo; }
    [[nodiscard]] QWidget* trailing() const { return _trailing; }

private:
    QWidget* _logo;
    QWidget* _trailing;
};

}  // namespace velmo::ui_kit
