// The drop-down menu: a white rounded panel with a soft shadow holding one entry per action.
#pragma once

#include "theme/app_icon.h"
#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/painting/box_decoration.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace velmo::ui_kit {

// A menu entry. MenuAction is the only kind.
struct MenuAction {
    QString title;
    theme::AppIcon icon;
    std::function<void()> onTap;
};
using MenuItem = MenuAction;

class MenuActionWidget final : public GestureArea {
    Q_OBJECT

public:
    explicit MenuActionWidget(const MenuAction& action, QWidget* parent = nullptr);
};

class MenuWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr int radius = 8;

    MenuWidget(const QList<MenuItem>& items, int width, QWidget* parent = nullptr);

    // The panel without the room its shadow takes around it.
    [[nodiscard]] QRect panelRect() const;
    [[nodiscard]] int shadowReach() const;
    [[nodiscard]] QList<MenuActionWidget*> entries() const { return _entries; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxShadow _shadow;
    QList<MenuActionWidget*> _entries;
};

}  // namespace velmo::ui_kit
