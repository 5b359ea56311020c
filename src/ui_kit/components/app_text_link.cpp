#include "ui_kit/components/app_text_link.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QLabel>

namespace velmo::ui_kit {

namespace {

QLabel* linkLabel(const QString& text) {
    auto* label = ui_kit::plainTextLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::styles::textButtonLabel.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::colors().link());
    label->setPalette(palette);
    return label;
}

}  // namespace

AppTextLink::AppTextLink(const QString& text, std::function<void()> onTap, QWidget* parent)
    : GestureArea(linkLabel(text), {HoverEffect::fade}, {0.5, std::move(onTap)}, {}, {}, parent) {
    setObjectName(QStringLiteral("appTextLink"));
    setAccessibleName(text);
    setAccessibleRole(QAccessible::Link);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppTextLink::setText(const QString& text) {
    if (auto* label = findChild<QLabel*>()) {
        label->setText(text);
        label->adjustSize();
    }
    setAccessibleName(text);
    adjustSize();
    updateGeometry();
}

}  // namespace velmo::ui_kit
