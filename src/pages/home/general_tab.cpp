#include "pages/home/general_tab.h"

#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmo::pages {

// Stand-in until the connection page lands: replace the body with `return new
// GeneralScreen(parent);`.
QWidget* buildGeneralTab(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("generalTab"));
    auto* column = new QVBoxLayout(page);
    auto* title = new QLabel(core::AppLocalization::translate("sideBar.general"), page);
    title->setFont(theme::styles::heading.font());
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primaryInterface());
    title->setPalette(palette);
    column->addStretch(1);
    column->addWidget(title, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

}  // namespace velmo::pages
