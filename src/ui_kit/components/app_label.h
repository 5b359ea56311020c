// Labels whose text is always plain: versions, names, addresses and titles that come from outside
// (the backend, the feed, Keycloak, Google, the operating system) are shown as typed, never as
// markup that could draw other text or make Windows fetch a picture from a file share. Every
// label of the program is made here; tools/check_plain_labels.py holds the rest of the code to it.
#pragma once

#include "theme/text_styles.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace velmo::ui_kit {

[[nodiscard]] QLabel* plainTextLabel(const QString& text = {}, QWidget* parent = nullptr);

// The same in one of the theme's text styles and a palette colour.
[[nodiscard]] QLabel* makeLabel(const QString& text, const theme::TextStyle& style,
                                const QColor& color, QWidget* parent = nullptr);

}  // namespace velmo::ui_kit
