// The theme in force: palette plus the base font and widget palette derived from it.
#pragma once

#include "theme/app_colors.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace velmo::theme {

struct ThemeData {
    const AppColorsTheme* palette;
    QPalette widgetPalette;
    QFont baseFont;

    [[nodiscard]] const AppColorsTheme& colors() const { return *palette; }
};

// Built on first read and kept for the life of the process.
[[nodiscard]] const ThemeData& lightTheme();
[[nodiscard]] const ThemeData& darkTheme();

// The palette of the theme in force (always the light one).
[[nodiscard]] const AppColorsTheme& colors();

// Registers the fonts and installs the light theme on the application.
void installTheme(QApplication& app);

}  // namespace velmo::theme
