// One side-bar entry: selection bar, icon and a label that fades in (ease-in) as the bar widens.
#pragma once

#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/side_bar/side_bar_controller.h"

namespace velmo::ui_kit {

class SideBarListItem final : public GestureArea {
    Q_OBJECT

public:
    static constexpr int height = 72;

    SideBarListItem(SideBarItem item, int index, SideBarController& controller,
                    QWidget* parent = nullptr);

    [[nodiscard]] bool isSelected() const { return _isSelected; }
    [[nodiscard]] QColor iconColor() const;
    [[nodiscard]] QColor textColor() const;
    [[nodiscard]] double labelOpacity() const;

private:
    void refresh();
    void onTap();

    SideBarItem _item;
    int _index;
    SideBarController& _controller;
    bool _isSelected = false;
    QColor _basicColor;
    QColor _textColor;
    QColor _iconColor;
};

}  // namespace velmo::ui_kit
