// The measures of the application beside its colours and text styles: spacing steps, corner
// radii, sizes of controls and icons, and animation durations. Layouts take their numbers from
// here; a number used once that means nothing elsewhere stays where it is used, with a comment.
#pragma once

#include <QMargins>

namespace velmo::theme {

// Gaps between items and margins around them, on a scale of steps.
namespace spacing {
inline constexpr int xxxs = 2;  // between the lines of one block of text
inline constexpr int xxs = 4;
inline constexpr int xs = 6;
inline constexpr int s = 8;
inline constexpr int sm = 10;
inline constexpr int m = 12;  // an icon and its text, items of one row
inline constexpr int ml = 14;
inline constexpr int l = 16;
inline constexpr int xl = 20;
inline constexpr int xxl = 24;   // inside a page or a card
inline constexpr int xxxl = 32;  // a page's outer margin
inline constexpr int huge = 48;  // between the parts of a centred page
}  // namespace spacing

// Corner radii.
namespace radii {
inline constexpr int small = 4;   // slim bars
inline constexpr int medium = 8;  // buttons, menus, popups, chips
inline constexpr int large = 12;  // cards, tables, the sign-in button
}  // namespace radii

namespace sizes {
inline constexpr int iconSmall = 16;
inline constexpr int icon = 20;
inline constexpr int iconLarge = 24;
inline constexpr int progressBarHeight = 8;
// A rounded pill button with a short label ("Clear all").
inline constexpr int pillHeight = 32;
// Inside a text button, around its label.
inline constexpr QMargins buttonPadding{20, 8, 20, 8};
// Inside the program's own windows (the update offer, the crash report).
inline constexpr QMargins dialogPadding{28, 24, 28, 24};
inline constexpr int dialogWidth = 460;
// The popups' column at the window's edge.
inline constexpr int popupWidth = 350;
}  // namespace sizes

// Animation lengths in milliseconds.
namespace durations {
inline constexpr int towardsAction = 120;  // towards a hovered or pressed look
inline constexpr int backToRest = 180;     // back to the resting look
inline constexpr int fade = 200;           // a page or a small part fading or turning
inline constexpr int slide = 300;          // panels and list items sliding or growing
}  // namespace durations

}  // namespace velmo::theme
