#include "pages/general/widgets/undefined_text.h"

#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"

using namespace Qt::StringLiterals;

namespace velmo::pages {

UndefinedText::UndefinedText(QWidget* parent)
    : QLabel(core::AppLocalization::translate(u"common.undefined"_s), parent) {
    setObjectName(u"undefinedText"_s);
    setTextFormat(Qt::PlainText);
    setFont(theme::styles::heading.font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, theme::colors().secondaryInterface());
    setPalette(palette);
}

}  // namespace velmo::pages
