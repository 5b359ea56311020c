#include "ui_kit/components/app_label.h"

#include <QLabel>

namespace velmo::ui_kit {

QLabel* plainTextLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* makeLabel(const QString& text, const theme::TextStyle& style, const QColor& color,
                  QWidget* parent) {
    auto* label = plainTextLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace velmo::ui_kit
