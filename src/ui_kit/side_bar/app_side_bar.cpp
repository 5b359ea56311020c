/*
 * Builds a side panel with a scrolling column of entries and keeps its width, the round toggle
 * button and the button's arrow in step with one shared animation. The panel finds its controller
 * when it is first shown, then builds the entries, and makes the button from the event loop
 * afterwards. The button is a child of the window, not of the panel, so it follows the panel
 * through event filters and guarded pointers, and the panel's destructor has to remove it.
 */
#include "ui_kit/side_bar/app_side_bar.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "ui_kit/animation/curves.h"
#include "ui_kit/components/slim_scroll_bar.h"
#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/side_bar/side_bar_list_item.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velmo::ui_kit {

namespace {

constexpr int arrowSize = theme::sizes::iconSmall;

// The arrow, turned by the controller's animation through the ease-out curve.
class TurningArrow final : public QWidget {
public:
    explicit TurningArrow(const OverlayMenuToggleButton* button) : _button(button) {
        setFixedSize(arrowSize, arrowSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rotation works about the origin, so the origin is moved to the middle of the widget for
        // the turn and back again for drawing.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(_button->turns() * 360.0);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.drawPixmap(
            0, 0, theme::icons::downArrow.pixmap(arrowSize, std::nullopt, devicePixelRatioF()));
    }

private:
    const OverlayMenuToggleButton* _button;
};

}  // namespace

OverlayMenuToggleButton::OverlayMenuToggleButton(QWidget* sideBar, SideBarController& controller,
                                                 QWidget* overlay)
    : QWidget(overlay), _sideBar(sideBar), _controller(&controller) {
    setObjectName(QStringLiteral("sideBarToggle"));
    const auto& colors = theme::colors();
    auto* arrow = new TurningArrow(this);
    _area = new GestureArea(
        arrow, {HoverEffect::color, colors.fill()},
        {0.7,
         [this] {
             // The button can outlive the controller; a tap then does nothing.
             if (_controller) {
                 _controller->onToggleExtended();
             }
         }},
        BoxDecoration{colors.primary(), colors.border(), 1.0, 0.0, BoxShape::circle,
                      BoxShadow{colors.cardShadow(), 8.0, 0.0, {}}},
        QMargins(theme::spacing::sm, theme::spacing::sm, theme::spacing::sm, theme::spacing::sm),
        this);
    _area->setAccessibleName(QStringLiteral("Toggle side bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_area);
    setFixedSize(_area->sizeHint());
    if (auto* animation = controller.animationController()) {
        // Each animation step moves the button as well as turning the arrow, since the edge it
        // sits on moves with the width.
        connect(animation, &animation::AnimationController::valueChanged, this, [this, arrow] {
            place();
            arrow->update();
        });
    }
    // The panel's moves and resizes and the window's both shift the button, so both are watched.
    overlay->installEventFilter(this);
    sideBar->installEventFilter(this);
    place();
    raise();
    show();
}

double OverlayMenuToggleButton::turns() const {
    const auto* animation = _controller ? _controller->animationController() : nullptr;
    const double t = animation::easeOut(animation ? animation->value() : 0.0);
    // Runs from 0.75 down to 0.25 as the eased value goes from 0 to 1: halfway, at 0.5, it is 0.5
    // turns, or 180 degrees. Without a controller the arrow rests at the collapsed angle.
    return 0.75 + (0.25 - 0.75) * t;
}

// Centres the button on the panel's right edge, in the coordinates of the overlay. Does nothing
// once the panel or the controller has gone.
void OverlayMenuToggleButton::place() {
    if (!_sideBar || !_controller || !parentWidget()) {
        return;
    }
    const QPoint offset = _sideBar->mapTo(parentWidget(), QPoint(0, 0));
    // Takes the width from the controller instead of the panel, so the result does not depend on
    // whether the panel has already been resized for this animation step. With the panel at x 0, a
    // width of 200 and a button 40 wide, the button moves to x 180.
    const double centreX = offset.x() + _controller->sizeAnimation();
    const double centreY = offset.y() + edgeOffset;
    move(static_cast<int>(std::lround(centreX - width() / 2.0)),
         static_cast<int>(std::lround(centreY - height() / 2.0)));
    raise();
}

// A child added to the overlay would lie above the button, so that event also leads to `place()`,
// which raises it again. The event is only observed and still reaches its target.
bool OverlayMenuToggleButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        (watched == parentWidget() && event->type() == QEvent::ChildAdded)) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

// The box starts with an empty content widget, which the first show fills.
AppSideBar::AppSideBar(QList<SideBarItem> items, QWidget* parent)
    : AppShadowBox(new QWidget(), parent), _items(std::move(items)) {
    setObjectName(QStringLiteral("appSideBar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

AppSideBar::~AppSideBar() {
    if (_overlayEntry) {
        // It lives in the window's overlay, outside this panel: take it off screen now, as the
        // window may paint again before the deferred delete runs.
        _overlayEntry->hide();
        _overlayEntry->deleteLater();
    }
}

void AppSideBar::showEvent(QShowEvent* event) {
    AppShadowBox::showEvent(event);
    // Later shows find the controller set and keep the entries already built. If the controller
    // has been destroyed since, the guarded pointer is null and the lookup runs again.
    if (_controller) {
        return;
    }
    // Built on first show, once the controller above is reachable.
    _controller = &SideBarController::ofRequired(this);
    auto* column = new QVBoxLayout(child());
    column->setContentsMargins(0, 0, 0, theme::spacing::sm);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(child());
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the entries, not to their frame
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    useSlimScrollBars(*scroll);
    auto* list = new QWidget();
    auto* entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    for (int i = 0; i < _items.size(); ++i) {
        // The loop index goes to the entry along with its item, so the order of the items decides
        // which index an entry stands for.
        auto* entry = new SideBarListItem(_items[i], i, *_controller, list);
        entries->addWidget(entry);
        _entries.append(entry);
    }
    // Takes up the spare height, so that the entries stay together at the top.
    entries->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);

    const auto applyWidth = [this] {
        setFixedWidth(static_cast<int>(std::lround(_controller->sizeAnimation())));
    };
    // Applied once by hand, because the signal connected below reports only later changes.
    applyWidth();
    connect(_controller->animationController(), &animation::AnimationController::valueChanged, this,
            applyWidth);
    // After the first frame, when the panel has its place in the window.
    QTimer::singleShot(0, this, [this] { createOverlay(); });
}

void AppSideBar::createOverlay() {
    // Runs from a timer, so the controller may have gone in the meantime; an existing button is
    // kept.
    if (_overlayEntry || !_controller) {
        return;
    }
    _overlayEntry = new OverlayMenuToggleButton(this, *_controller, window());
    // It lives in the window's overlay, but Tab reaches it right after the entries.
    if (!_entries.isEmpty()) {
        // Qt needs both widgets of a tab order in the same window, which holds as the button was
        // created in this panel's window.
        QWidget::setTabOrder(_entries.last(), _overlayEntry->area());
    }
}

}  // namespace velmo::ui_kit
