#include "core_ui/dialog/dialog_parts.h"

#include "theme/app_theme.h"
#include "ui_kit/gesture_area/gesture_area.h"

#include <QKeyEvent>
#include <QWidget>

namespace velmo::core_ui::dialog {

bool enterRunsPrimary(const QKeyEvent& event, ui_kit::GestureArea& primary) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (!enter || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        !primary.isVisible() || !primary.isEnabled()) {
        return false;
    }
    primary.activate();
    return true;
}

void paintAsPanel(QWidget* window) {
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, theme::colors().primary());
    window->setPalette(palette);
}

}  // namespace velmo::core_ui::dialog
