#include "ui_kit/menu/menu_widget.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/accessibility/accessibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace velmo::ui_kit {

namespace {

QWidget* actionContent(const MenuAction& action) {
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::spacing::m);
    if (action.checked) {
        auto* box = new MenuCheckBox(*action.checked, content);
        box->setFixedSize(theme::sizes::icon, theme::sizes::icon);
        row->addWidget(box);
    } else {
        auto* icon = ui_kit::plainTextLabel({}, content);
        icon->setPixmap(action.icon.pixmap(20, std::nullopt, content->devicePixelRatioF()));
        icon->setFixedSize(theme::sizes::icon, theme::sizes::icon);
        row->addWidget(icon);
    }
    auto* title = ui_kit::plainTextLabel(action.title, content);
    title->setFont(theme::styles::body.font());
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primaryInterface());
    title->setPalette(palette);
    row->addWidget(title);
    row->addStretch(1);
    return content;
}

QColor hoverFill() {
    QColor fill = theme::colors().fill();
    fill.setAlphaF(0.4f);
    return fill;
}

}  // namespace

MenuCheckBox::MenuCheckBox(bool checked, QWidget* parent) : QWidget(parent), _checked(checked) {
    setObjectName(QStringLiteral("menuCheckBox"));
}

void MenuCheckBox::setChecked(bool checked) {
    if (checked != _checked) {
        _checked = checked;
        update();
    }
}

void MenuCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    if (!_checked) {
        painter.setPen(QPen(theme::colors().secondaryInterface(), 1.5));
        painter.drawRoundedRect(box, 3.5, 3.5);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::colors().accent());
    painter.drawRoundedRect(box.adjusted(-0.75, -0.75, 0.75, 0.75), 4, 4);
    QPen tick(theme::colors().primary(), 1.8);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    painter.setPen(tick);
    painter.setBrush(Qt::NoBrush);
    const QPointF tickPoints[] = {
        {box.left() + box.width() * 0.24, box.top() + box.height() * 0.52},
        {box.left() + box.width() * 0.43, box.top() + box.height() * 0.71},
        {box.left() + box.width() * 0.77, box.top() + box.height() * 0.31}};
    painter.drawPolyline(tickPoints, 3);
}

MenuActionWidget::MenuActionWidget(const MenuAction& action, QWidget* parent)
    : GestureArea(
          actionContent(action), {HoverEffect::color, hoverFill()}, {0.7, {}}, {},
          QMargins(theme::spacing::m, theme::spacing::m, theme::spacing::m, theme::spacing::m),
          parent) {
    setObjectName(QStringLiteral("menuAction"));
    setAccessibleName(action.title);
    setAccessibleRole(QAccessible::MenuItem);
    _checkBox = findChild<MenuCheckBox*>();
    // Set apart from the construction so that the tick box exists when a tap arrives.
    setTapConfiguration({0.7, [this, onTap = action.onTap] { onTapped(onTap); }});
    if (_checkBox) {
        setChecked(_checkBox->isChecked());
    }
}

void MenuActionWidget::onTapped(const std::function<void()>& onTap) {
    if (_checkBox) {
        _checkBox->setChecked(!_checkBox->isChecked());
        setChecked(_checkBox->isChecked());
    }
    if (onTap) {
        onTap();
    }
}

MenuWidget::MenuWidget(const QList<MenuItem>& items, int width, QWidget* parent)
    : QWidget(parent), _shadow{theme::colors().cardShadow(), 10.0, 0.0, {}} {
    setObjectName(QStringLiteral("menu"));
    accessibility::setRole(this, QAccessible::PopupMenu);
    const int reach = shadowReach();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(reach, reach, reach, reach);
    column->setSpacing(0);
    int widest = width;
    for (const auto& item : items) {
        auto* entry = new MenuActionWidget(item, this);
        column->addWidget(entry);
        _entries.append(entry);
        widest = std::max(widest, entry->sizeHint().width());
    }
    setFixedWidth(widest + 2 * reach);
    setFixedHeight(column->sizeHint().height());
}

int MenuWidget::shadowReach() const {
    return static_cast<int>(_shadow.extent());
}

QRect MenuWidget::panelRect() const {
    const int reach = shadowReach();
    return rect().adjusted(reach, reach, -reach, -reach);
}

void MenuWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBoxDecoration(painter, panelRect(),
                       BoxDecoration{theme::colors().primary(), std::nullopt, 0.0, radius,
                                     BoxShape::rectangle, _shadow},
                       theme::colors().primary());
}

}  // namespace velmo::ui_kit
