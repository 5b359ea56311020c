// The drop-down menu: a white rounded panel with a soft shadow holding one entry per action. An
// action may be a check item: a box in place of its icon, ticked while the setting is on.
#pragma once

#include "theme/app_icon.h"
#include "theme/metrics.h"
#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/painting/box_decoration.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmo::ui_kit {

// A menu entry. MenuAction is the only kind.
struct MenuAction {
    QString title;
    theme::AppIcon icon;
    std::function<void()> onTap;
    // Set for a check item: whether it is ticked when the menu opens. A tap flips the tick, then
    // runs `onTap`.
    std::optional<bool> checked = std::nullopt;
};
using MenuItem = MenuAction;

// The tick box of a check item, drawn in the icon's place.
class MenuCheckBox final : public QWidget {
    Q_OBJECT

public:
    explicit MenuCheckBox(bool checked, QWidget* parent = nullptr);

    [[nodiscard]] bool isChecked() const { return _checked; }
    void setChecked(bool checked);
    [[nodiscard]] QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _checked;
};

class MenuActionWidget final : public GestureArea {
    Q_OBJECT

public:
    explicit MenuActionWidget(const MenuAction& action, QWidget* parent = nullptr);

    // The tick of a check item; null for a plain action.
    [[nodiscard]] MenuCheckBox* checkBox() const { return _checkBox; }

private:
    void onTapped(const std::function<void()>& onTap);

    MenuCheckBox* _checkBox = nullptr;
};

class MenuWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr int radius = theme::radii::medium;

    // The panel is `width` wide, or as wide as its widest entry needs.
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
