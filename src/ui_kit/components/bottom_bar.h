// A bar along the bottom of a page: one item at the start, one at the end, on a shadow box.
#pragma once

#include "ui_kit/components/app_shadow_box.h"

namespace velmo::ui_kit {

class BottomBar final : public AppShadowBox {
    Q_OBJECT

public:
    BottomBar(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);
};

}  // namespace velmo::ui_kit
