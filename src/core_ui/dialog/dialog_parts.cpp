#include "core_ui/dialog/dialog_parts.h"

#include "theme/app_theme.h"

#include <QLabel>
#include <QPushButton>

namespace velmo::core_ui::dialog {

using namespace Qt::StringLiterals;

QLabel* makeLabel(const QString& text, const theme::TextStyle& style, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Texts such as versions and titles come from outside: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::styles::textButtonLabel.font());
    return button;
}

void styleSecondary(QPushButton* button) {
    const auto& colors = theme::colors();
    button->setStyleSheet(
        u"QPushButton { color: %1; background: %2; border: 1px solid %3;"
        u" border-radius: 8px; padding: 9px 20px; }"
        u"QPushButton:hover { background: %4; }"_s.arg(
            colors.primaryInterface().name(), colors.primary().name(), colors.border().name(),
            colors.fill().name()));
}

void stylePrimary(QPushButton* button) {
    const auto& colors = theme::colors();
    button->setStyleSheet(
        u"QPushButton { color: %1; background: %2; border: none;"
        u" border-radius: 8px; padding: 10px 22px; }"
        u"QPushButton:hover { background: %3; }"_s.arg(
            colors.primary().name(), colors.accent().name(), colors.accent().darker(110).name()));
}

void paintAsPanel(QWidget* window) {
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, theme::colors().primary());
    window->setPalette(palette);
}

}  // namespace velmo::core_ui::dialog
