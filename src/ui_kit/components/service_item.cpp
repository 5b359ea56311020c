#include "ui_kit/components/service_item.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QLabel>

namespace velmo::ui_kit {

namespace {

QLabel* itemLabel(const QString& text) {
    auto* label = ui_kit::plainTextLabel(text);
    label->setFont(theme::styles::body.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::colors().link());
    label->setPalette(palette);
    return label;
}

}  // namespace

ServiceItem::ServiceItem(const QString& label, QWidget* parent)
    : GestureArea(itemLabel(label), {HoverEffect::fade}, {0.5, {}}, {}, {}, parent) {
    setObjectName(QStringLiteral("serviceItem"));
    setAccessibleName(label);
    setAccessibleRole(QAccessible::Link);
}

}  // namespace velmo::ui_kit
