#include "ui_kit/components/slim_scroll_bar.h"

#include "theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace velmo::ui_kit {

using namespace Qt::StringLiterals;

void useSlimScrollBars(QAbstractScrollArea& area) {
    const auto& colors = theme::colors();
    const QString handle = colors.border().darker(112).name();
    const QString hovered = colors.tertiaryInterface().name();
    // %1 the orientation, %2 the thickness property, %3 the length property.
    const QString sheet =
        u"QScrollBar:%1 { background: transparent; border: none; margin: 0; %2: 10px; }"
        u"QScrollBar::handle:%1 { background: %4; border: none; border-radius: 3px;"
        u" margin: 2px; min-%3: 36px; }"
        u"QScrollBar::handle:%1:hover, QScrollBar::handle:%1:pressed { background: %5; }"
        u"QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { border: none; background: none;"
        u" %3: 0; }"
        u"QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: none; }"_s;
    area.verticalScrollBar()->setStyleSheet(
        sheet.arg(u"vertical"_s, u"width"_s, u"height"_s, handle, hovered));
    area.horizontalScrollBar()->setStyleSheet(
        sheet.arg(u"horizontal"_s, u"height"_s, u"width"_s, handle, hovered));
}

}  // namespace velmo::ui_kit
