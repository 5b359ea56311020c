// The side-bar panel: a white column whose width follows the controller's animation, one entry
// per item, and the round toggle button that rides the panel's right edge in the window's
// overlay (above the pages, so it takes clicks wherever it is drawn).
#pragma once

#include "ui_kit/components/app_shadow_box.h"
#include "ui_kit/side_bar/side_bar_controller.h"

#include <QList>
#include <QPointer>

namespace velmo::ui_kit {

class GestureArea;
class SideBarListItem;

class OverlayMenuToggleButton final : public QWidget {
    Q_OBJECT

public:
    static constexpr int edgeOffset = 36;  // the centre's distance below the panel's top

    OverlayMenuToggleButton(QWidget* sideBar, SideBarController& controller, QWidget* overlay);

    // The arrow's rotation in turns: 0.75 (pointing right) collapsed, 0.25 (left) expanded.
    [[nodiscard]] double turns() const;
    [[nodiscard]] GestureArea* area() const { return _area; }
    // Re-reads the panel's place in the window.
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _sideBar;
    // Owned by the home page, which may go before this overlay entry does.
    QPointer<SideBarController> _controller;
    GestureArea* _area;
};

class AppSideBar final : public AppShadowBox {
    Q_OBJECT

public:
    explicit AppSideBar(QList<SideBarItem> items, QWidget* parent = nullptr);
    ~AppSideBar() override;

    [[nodiscard]] QList<SideBarListItem*> entries() const { return _entries; }
    // Null until the panel has been shown once.
    [[nodiscard]] OverlayMenuToggleButton* toggleButton() const { return _overlayEntry; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createOverlay();

    QList<SideBarItem> _items;
    QList<SideBarListItem*> _entries;
    QPointer<SideBarController> _controller;
    QPointer<OverlayMenuToggleButton> _overlayEntry;
};

}  // namespace velmo::ui_kit
