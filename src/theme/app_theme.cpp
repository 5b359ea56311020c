#include "theme/app_theme.h"

#include "theme/text_styles.h"

namespace velmo::theme {

namespace {

ThemeData buildThemeData(const AppColorsTheme& palette) {
    ThemeData data{&palette, QPalette(), styles::body.font()};
    auto& p = data.widgetPalette;
    p.setColor(QPalette::Window, palette.primary());
    p.setColor(QPalette::Base, palette.primary());
    p.setColor(QPalette::AlternateBase, palette.table());
    p.setColor(QPalette::WindowText, palette.primaryInterface());
    p.setColor(QPalette::Text, palette.primaryInterface());
    p.setColor(QPalette::ButtonText, palette.primaryInterface());
    p.setColor(QPalette::Button, palette.primary());
    p.setColor(QPalette::PlaceholderText, palette.secondaryInterface());
    p.setColor(QPalette::Highlight, palette.accent());
    p.setColor(QPalette::HighlightedText, palette.primary());
    p.setColor(QPalette::Link, palette.link());
    p.setColor(QPalette::ToolTipBase, palette.primary());
    p.setColor(QPalette::ToolTipText, palette.primaryInterface());
    p.setColor(QPalette::Shadow, palette.shadow());
    p.setColor(QPalette::Mid, palette.divider());
    return data;
}

}  // namespace

const ThemeData& lightTheme() {
    static const AppLightColors palette;
    static const ThemeData data = buildThemeData(palette);
    return data;
}

const ThemeData& darkTheme() {
    static const AppDarkColors palette;
    static const ThemeData data = buildThemeData(palette);
    return data;
}

const AppColorsTheme& colors() {
    return lightTheme().colors();
}

void installTheme(QApplication& app) {
    fonts::registerBundledFonts();
    app.setPalette(lightTheme().widgetPalette);
    app.setFont(lightTheme().baseFont);
}

}  // namespace velmo::theme
