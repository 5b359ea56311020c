// Turns any view into a menu anchor: a tap opens the menu in a modal layer over the whole
// window (a click on the translucent backdrop closes it), placed from the anchor's position and
// re-placed whenever the window changes size. The keyboard works it too: Enter or Space on the
// anchor opens it with the first entry focused, Tab and the arrow keys go round its entries
// only, and Esc closes it and hands the focus back to the anchor.
#pragma once

#include "ui_kit/menu/menu_placement.h"
#include "ui_kit/menu/menu_widget.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmo::ui_kit {

class MenuLayer;

class MenuWrapper final : public QWidget {
    Q_OBJECT

public:
    static constexpr int menuWidth = 200;
    static constexpr QMarginsF menuInsets{8, 10, 8, 10};

    // `builder` makes the anchor's content; it is told whether the menu is open.
    using Builder = std::function<QWidget*(bool isMenuOpen)>;

    MenuWrapper(Builder builder, QList<MenuItem> items, QWidget* parent = nullptr);
    ~MenuWrapper() override;

    void onOpenMenu();
    void closeMenu();
    [[nodiscard]] bool isMenuOpen() const { return _isMenuOpen; }
    [[nodiscard]] GestureArea* anchor() const { return _anchor; }
    [[nodiscard]] MenuLayer* layer() const { return _layer; }

    // The placement against the window of `context` of a menu `width` wide (the panel grows past
    // menuWidth for a long entry).
    [[nodiscard]] MenuPlacement calculateMenuMarginAndAlign(const QWidget* context,
                                                            double width = menuWidth) const;

Q_SIGNALS:
    void menuClosed();

private:
    void setMenuOpen(bool open);

    Builder _builder;
    QList<MenuItem> _items;
    GestureArea* _anchor;
    QPointer<MenuLayer> _layer;
    bool _isMenuOpen = false;
};

// The modal layer: a backdrop over the whole window with the menu on it.
class MenuLayer final : public QWidget {
    Q_OBJECT

public:
    static constexpr QColor backdrop{0, 0, 0, 0x8A};

    MenuLayer(MenuWrapper* wrapper, const QList<MenuItem>& items, QWidget* window);

    [[nodiscard]] MenuWidget* menu() const { return _menu; }
    void relayout();

    // Closes the menu; the focus goes back to the anchor.
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MenuWrapper> _wrapper;
    MenuWidget* _menu;
};

}  // namespace velmo::ui_kit
