#include "ui_kit/menu/menu_widget.h"

#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmo::ui_kit {

namespace {

QWidget* actionContent(const MenuAction& action) {
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new QLabel(content);
    icon->setPixmap(action.icon.pixmap(20, std::nullopt, content->devicePixelRatioF()));
    icon->setFixedSize(20, 20);
    row->addWidget(icon);
    auto* title = new QLabel(action.title, content);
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

MenuActionWidget::MenuActionWidget(const MenuAction& action, QWidget* parent)
    : GestureArea(actionContent(action), {HoverEffect::color, hoverFill()}, {0.7, action.onTap}, {},
                  QMargins(12, 12, 12, 12), parent) {
    setObjectName(QStringLiteral("menuAction"));
    setAccessibleName(action.title);
}

MenuWidget::MenuWidget(const QList<MenuItem>& items, int width, QWidget* parent)
    : QWidget(parent), _shadow{theme::colors().cardShadow(), 10.0, 0.0, {}} {
    setObjectName(QStringLiteral("menu"));
    const int reach = shadowReach();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(reach, reach, reach, reach);
    column->setSpacing(0);
    for (const auto& item : items) {
        auto* entry = new MenuActionWidget(item, this);
        column->addWidget(entry);
        _entries.append(entry);
    }
    setFixedWidth(width + 2 * reach);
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
