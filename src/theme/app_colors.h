// The colour palette. Views read the roles through colors(); only the light palette is in force.
#pragma once

#include <QColor>

namespace velmo::theme {

class AppColorsTheme {
public:
    virtual ~AppColorsTheme() = default;

    [[nodiscard]] virtual QColor primary() const { return QColor::fromRgba(0xFFFFFFFF); }
    [[nodiscard]] virtual QColor onSelected() const { return QColor::fromRgba(0xFFFCF4F4); }
    [[nodiscard]] virtual QColor shadow() const { return QColor::fromRgba(0x07000000); }
    [[nodiscard]] virtual QColor cardShadow() const { return QColor::fromRgba(0x14000000); }
    [[nodiscard]] virtual QColor table() const { return QColor::fromRgba(0xFFFAFAFA); }
    [[nodiscard]] virtual QColor accent() const { return QColor::fromRgba(0xFFC63031); }
    [[nodiscard]] virtual QColor primaryInterface() const { return QColor::fromRgba(0xFF353535); }
    [[nodiscard]] virtual QColor secondaryInterface() const { return QColor::fromRgba(0xFF767676); }
    [[nodiscard]] virtual QColor tertiaryInterface() const = 0;
    [[nodiscard]] virtual QColor border() const { return QColor::fromRgba(0xFFE1E1E1); }
    [[nodiscard]] virtual QColor fill() const { return QColor::fromRgba(0xFFF6F6F6); }
    [[nodiscard]] virtual QColor divider() const { return QColor::fromRgba(0xFFEBEBEB); }
    [[nodiscard]] virtual QColor link() const { return QColor::fromRgba(0xFF3EA2FF); }
    [[nodiscard]] virtual QColor success() const { return QColor::fromRgba(0xFF26BF6A); }
    [[nodiscard]] virtual QColor blackMedium() const { return QColor::fromRgba(0x89000000); }
    [[nodiscard]] virtual QColor errorBorder() const { return QColor::fromRgba(0xFFF4C7C7); }
    [[nodiscard]] virtual QColor errorBackground() const { return QColor::fromRgba(0xFFFFEDED); }
};

class AppLightColors final : public AppColorsTheme {
public:
    [[nodiscard]] QColor tertiaryInterface() const override { return QColor::fromRgba(0xFF868686); }
};

class AppDarkColors final : public AppColorsTheme {
public:
    [[nodiscard]] QColor tertiaryInterface() const override { return QColor::fromRgba(0xFF767676); }
};

}  // namespace velmo::theme
