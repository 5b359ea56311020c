#include "ui_kit/components/bottom_bar.h"
#include "theme/metrics.h"

#include <QHBoxLayout>

namespace velmo::ui_kit {

BottomBar::BottomBar(QWidget* leading, QWidget* trailing, QWidget* parent)
    : AppShadowBox(new QWidget(), parent) {
    setObjectName(QStringLiteral("bottomBar"));
    auto* row = new QHBoxLayout(child());
    row->setContentsMargins(theme::spacing::xxxl, theme::spacing::m, theme::spacing::xxxl,
                            theme::spacing::m);
    row->setSpacing(0);
    if (leading) {
        row->addWidget(leading);
    }
    row->addStretch(1);
    if (trailing) {
        row->addWidget(trailing);
    }
}

}  // namespace velmo::ui_kit
