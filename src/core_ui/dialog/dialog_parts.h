// The pieces the program's own windows share (the update window, the crash report offer): labels
// in the theme's text styles and the two kinds of button.
#pragma once

#include "theme/text_styles.h"

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace velmo::core_ui::dialog {

[[nodiscard]] QLabel* makeLabel(const QString& text, const theme::TextStyle& style,
                                const QColor& color, QWidget* parent);
// A button named `name` for tests and screen readers, with the pointing cursor.
[[nodiscard]] QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent);
// The quiet button: outlined, on the window's colour.
void styleSecondary(QPushButton* button);
// The button that does what the window offers: filled with the accent.
void stylePrimary(QPushButton* button);
// The window's background in the theme's panel colour.
void paintAsPanel(QWidget* window);

}  // namespace velmo::core_ui::dialog
