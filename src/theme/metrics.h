// The measures of the application beside its colours and text styles: spacing steps, corner
// radii, control sizes and animation durations. Layouts take their numbers from here; a number
// used once that means nothing elsewhere stays where it is used, with a comment.
#pragma once

#include <QMargins>

namespace velmo::theme {

// Gaps between items and margins around them.
namespace spacing {
inline constexpr int xxs = 4;
inline constexpr int xs = 8;
inline constexpr int s = 12;
inline constexpr int m = 16;
inline constexpr int l = 20;
inline constexpr int xl = 24;
inline constexpr int xxl = 32;
}  // namespace spacing

namespace radii {
inline constexpr int bar = 4;      // slim bars and scroll handles
inline constexpr int control = 8;  // buttons, text fields, popups
inline constexpr int card = 12;    // cards and tables
}  // namespace radii

namespace sizes {
inline constexpr int progressBarHeight = 8;
// Inside a text button, around its label.
inline constexpr QMargins buttonPadding{20, 8, 20, 8};
// Inside the program's own windows (the update offer, the crash report).
inline constexpr QMargins dialogPadding{28, 24, 28, 24};
inline constexpr int dialogWidth = 460;
}  // namespace sizes

}  // namespace velmo::theme
