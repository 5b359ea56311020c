// A label in one of the theme's text styles and a palette colour. Its text is always plain:
// versions, names and titles that come from outside are shown as typed, never as markup.
#pragma once

#include "theme/text_styles.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace velmo::ui_kit {

[[nodiscard]] QLabel* makeLabel(const QString& text, const theme::TextStyle& style,
                                const QColor& color, QWidget* parent = nullptr);

}  // namespace velmo::ui_kit
