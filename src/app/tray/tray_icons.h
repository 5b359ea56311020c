// The tray icon of each state: its own shape and its own colour, so that no state is told apart
// by colour alone, drawn in two tints for light and dark taskbars.
//
//   signed out     an open ring with a bar across it     neutral grey
//   connecting     a circling arrow                      amber
//   connected      a disc with a tick                    green
//   no internet    a diamond with a cross                slate
//   no server      a triangle with an exclamation mark   red
#pragma once

#include "app/tray/tray_state.h"

#include <QIcon>
#include <QImage>

namespace velmo::app {

enum class TrayTheme { light, dark };

// The state's picture, `size` pixels square with a transparent background.
[[nodiscard]] QImage drawTrayIcon(TrayState state, TrayTheme theme, int size);
// Every size a tray asks for, from 16 to 64 pixels.
[[nodiscard]] QIcon trayIcon(TrayState state, TrayTheme theme);

// The taskbar's tint: Windows says whether it is light; Linux panels are dark unless
// VELMO_TRAY_THEME says "light".
[[nodiscard]] TrayTheme platformTrayTheme();

}  // namespace velmo::app
