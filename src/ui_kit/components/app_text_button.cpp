#include "ui_kit/components/app_text_button.h"

#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QLabel>

namespace velmo::ui_kit {

namespace {

QLabel* buttonLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(theme::styles::textButtonLabel.font());
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primary());
    label->setPalette(palette);
    return label;
}

BoxDecoration buttonDecoration() {
    const auto& colors = theme::colors();
    return BoxDecoration{colors.accent(), colors.accent(), 2.0, 8.0};
}

}  // namespace

AppTextButton::AppTextButton(const QString& label, std::function<void()> onTap, QWidget* parent)
    : GestureArea(buttonLabel(label), {HoverEffect::fade}, {0.5, std::move(onTap)},
                  buttonDecoration(), QMargins(20, 8, 20, 8), parent) {
    setObjectName(QStringLiteral("appTextButton"));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace velmo::ui_kit
