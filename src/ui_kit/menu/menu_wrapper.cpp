/*
 * Puts an anchor on the page and, on a tap, lays a modal layer with the menu over the whole
 * window. The wrapper holds the anchor and the open state; the layer is a child of the window, so
 * the two point at each other through guarded pointers and either may go first. However the layer
 * is closed, it is hidden and then deleted later, and its destruction is what resets the wrapper
 * and announces the close. The layer asks the wrapper for a placement each time it lays itself
 * out.
 */
#include "ui_kit/menu/menu_wrapper.h"

#include "theme/metrics.h"
#include "ui_kit/accessibility/accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velmo::ui_kit {

MenuWrapper::MenuWrapper(Builder builder, QList<MenuItem> items, QWidget* parent)
    : QWidget(parent), _builder(std::move(builder)), _items(std::move(items)) {
    setObjectName(QStringLiteral("menuWrapper"));
    TapConfiguration tap{0.7, {}};
    if (!_items.isEmpty()) {
        tap.onTap = [this] { onOpenMenu(); };
    }
    _anchor = new GestureArea(_builder ? _builder(false) : nullptr,
                              {HoverEffect::fade, std::nullopt, 0.85}, tap, {},
                              QMargins(theme::spacing::s, 0, theme::spacing::s, 0), this);
    _anchor->setObjectName(QStringLiteral("menuAnchor"));
    _anchor->setAccessibleName(QStringLiteral("Menu"));
    if (!_items.isEmpty()) {
        // Set only when there are entries, in step with the tap handler above: an anchor without
        // entries opens nothing.
        _anchor->setPopupOpen(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_anchor);
}

// The layer belongs to the window, not to this widget, so it would stay on screen if it were not
// deleted here.
MenuWrapper::~MenuWrapper() {
    if (_layer) {
        _layer->deleteLater();
    }
}

// Rebuilds the anchor's content for the new state. The early return keeps the builder from running
// when nothing changes.
void MenuWrapper::setMenuOpen(bool open) {
    if (open == _isMenuOpen) {
        return;
    }
    _isMenuOpen = open;
    if (_builder) {
        _anchor->setChild(_builder(open));
    }
    _anchor->setPopupOpen(open);
}

// A layer that is hidden but not yet deleted still counts as open, so a second tap in that moment
// does nothing.
void MenuWrapper::onOpenMenu() {
    if (_items.isEmpty() || _layer) {
        return;
    }
    // Opened from the keyboard, the menu starts with its first entry focused (and ringed).
    const bool fromKeyboard = _anchor->showsFocusRing();
    setMenuOpen(true);
    _layer = new MenuLayer(this, _items, window());
    // However the layer goes (backdrop click, navigation), the anchor learns it.
    connect(_layer, &QObject::destroyed, this, [this] {
        // Guarded pointers are cleared before `destroyed` is emitted, so `_layer` is already null
        // here and a `menuClosed` handler may open the menu again.
        setMenuOpen(false);
        Q_EMIT menuClosed();
    });
    _layer->show();
    // The side bar's toggle raises itself when its window gains a child, which creating the layer
    // causes; raising the layer afterwards puts it on top.
    _layer->raise();
    const auto entries = _layer->menu()->entries();
    if (fromKeyboard && !entries.isEmpty()) {
        entries.first()->setFocus(Qt::TabFocusReason);
    } else {
        _layer->setFocus(Qt::PopupFocusReason);
    }
    QAccessibleEvent opened(_layer->menu(), QAccessible::PopupMenuStart);
    accessibility::send(opened);
}

// `isMenuOpen()` stays true until the event loop deletes the layer.
void MenuWrapper::closeMenu() {
    if (_layer) {
        _layer->hide();
        _layer->deleteLater();
    }
}

MenuPlacement MenuWrapper::calculateMenuMarginAndAlign(const QWidget* context, double width) const {
    const QWidget* window = context ? context->window() : this->window();
    std::optional<QRectF> anchor;
    // A hidden or zero-width anchor has no usable position, so the placement is then worked out
    // without one.
    if (_anchor->isVisible() && _anchor->width() > 0) {
        anchor = QRectF(QRect(_anchor->mapTo(window, QPoint(0, 0)), _anchor->size()));
    }
    return ui_kit::calculateMenuMarginAndAlign(anchor, QSizeF(window->size()), width, menuInsets);
}

MenuLayer::MenuLayer(MenuWrapper* wrapper, const QList<MenuItem>& items, QWidget* window)
    : QWidget(window),
      _wrapper(wrapper),
      _menu(new MenuWidget(items, MenuWrapper::menuWidth, this)) {
    setObjectName(QStringLiteral("menuLayer"));
    // Takes the focus while open, so that the keys go to the menu, not the page below.
    setFocusPolicy(Qt::ClickFocus);
    window->installEventFilter(this);
    relayout();
}

void MenuLayer::dismiss() {
    QAccessibleEvent closed(_menu, QAccessible::PopupMenuEnd);
    accessibility::send(closed);
    hide();
    deleteLater();
    // Focus is set after hiding, because Qt moves the focus on by itself when the widget holding
    // it is hidden.
    if (_wrapper && _wrapper->anchor()->isVisible()) {
        _wrapper->anchor()->setFocus(Qt::ShortcutFocusReason);
    }
}

void MenuLayer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            dismiss();
            return;
        case Qt::Key_Down:
        case Qt::Key_Up:
            event->accept();
            focusNextPrevChild(event->key() == Qt::Key_Down);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// Serves Tab and the arrow keys alike. Returning true tells Qt that the move is done, even with no
// entries, so it does not look further.
bool MenuLayer::focusNextPrevChild(bool next) {
    // The menu is modal: the focus goes round its entries and never to the page below.
    const auto entries = _menu->entries();
    if (entries.isEmpty()) {
        return true;
    }
    // Gives -1 while the layer itself has the focus; Down then starts at the first entry and Up at
    // the last.
    const auto at = entries.indexOf(qobject_cast<MenuActionWidget*>(focusWidget()));
    qsizetype to = 0;
    if (at < 0) {
        to = next ? 0 : entries.size() - 1;
    } else {
        // Adding size - 1 steps back without going negative: with three entries, Up from 0 gives
        // (0 + 2) % 3 = 2, and Down from 2 gives 3 % 3 = 0.
        to = (at + (next ? 1 : entries.size() - 1)) % entries.size();
    }
    entries[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MenuLayer::relayout() {
    QWidget* window = parentWidget();
    if (!window) {
        return;
    }
    setGeometry(window->rect());
    if (!_wrapper) {
        return;
    }
    // Computed on every layout, so the menu follows its anchor while the window resizes.
    const auto placement = _wrapper->calculateMenuMarginAndAlign(this, _menu->panelRect().width());
    const int reach = _menu->shadowReach();
    const QRectF panel = placeMenu(placement, QSizeF(size()), QSizeF(_menu->panelRect().size()));
    // The menu widget includes the room for its shadow, so it starts that much before the panel: a
    // panel at x 100 with a reach of 16 puts the widget at 84.
    _menu->move(qRound(panel.x()) - reach, qRound(panel.y()) - reach);
}

void MenuLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backdrop);
}

void MenuLayer::mousePressEvent(QMouseEvent* event) {
    // `panelRect()` is in the menu's own coordinates, hence the translation. A press on the shadow
    // around the panel counts as outside and closes the menu.
    if (!_menu->geometry().contains(event->position().toPoint()) ||
        !_menu->panelRect().translated(_menu->pos()).contains(event->position().toPoint())) {
        QAccessibleEvent closed(_menu, QAccessible::PopupMenuEnd);
        accessibility::send(closed);
        hide();
        deleteLater();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool MenuLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmo::ui_kit
