#include "ui_kit/components/app_label.h"

#include <QLabel>

namespace velmo::ui_kit {

QLabel* makeLabel(const QString& text, const theme::TextStyle& style, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace velmo::ui_kit
