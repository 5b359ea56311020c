// The text styles of the application: family, pixel size and weight. Colour comes from the
// palette at the point of use.
#pragma once

#include <QFont>
#include <QString>

namespace velmo::theme {

struct TextStyle {
    const char* family;
    int pixelSize;
    int weight;  // CSS-style 100..900

    [[nodiscard]] QFont font() const;
    bool operator==(const TextStyle&) const = default;
};

namespace fonts {
inline constexpr auto manrope = "Manrope";
inline constexpr auto montserrat = "Montserrat";
inline constexpr auto roboto = "Roboto";

// Registers the bundled font files; returns the number of families that failed to load.
int registerBundledFonts();
}  // namespace fonts

namespace styles {
inline constexpr TextStyle body{fonts::manrope, 14, 400};
inline constexpr TextStyle textButtonLabel{fonts::manrope, 14, 500};
inline constexpr TextStyle emphasised{fonts::manrope, 14, 600};
inline constexpr TextStyle popupTitle{fonts::manrope, 14, 700};
inline constexpr TextStyle title{fonts::manrope, 16, 400};
inline constexpr TextStyle bodyLarge{fonts::manrope, 16, 500};
inline constexpr TextStyle textButton{fonts::manrope, 16, 600};
inline constexpr TextStyle indicatorCaption{fonts::manrope, 17, 400};
inline constexpr TextStyle heading{fonts::manrope, 18, 800};
inline constexpr TextStyle statusTitle{fonts::manrope, 26, 700};
inline constexpr TextStyle welcomeTitle{fonts::montserrat, 30, 700};
inline constexpr TextStyle googleButton{fonts::roboto, 18, 500};
}  // namespace styles

}  // namespace velmo::theme
