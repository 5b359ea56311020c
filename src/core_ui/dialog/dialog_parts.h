// What the program's own windows share (the update window, the crash report offer) beyond the
// kit's labels and buttons.
#pragma once

class QKeyEvent;
class QWidget;

namespace velmo::ui_kit {
class GestureArea;
}

namespace velmo::core_ui::dialog {

// Enter does what the window offers, as a dialog's default button does: runs `primary` when it is
// there and enabled, and says whether it did. A control with the focus takes Enter before this.
bool enterRunsPrimary(const QKeyEvent& event, ui_kit::GestureArea& primary);

// The window's background in the theme's panel colour.
void paintAsPanel(QWidget* window);

}  // namespace velmo::core_ui::dialog
