#include "pages/general/widgets/connection_status_widget.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/accessibility/accessibility.h"
#include "ui_kit/components/app_loader.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace velmo::pages {

ConnectionStatusWidget::ConnectionStatusWidget(QWidget* parent)
    : QWidget(parent),
      _title(ui_kit::plainTextLabel({}, this)),
      _loader(new ui_kit::AppLoader(ui_kit::AppLoaderSize::small, this)) {
    _title->setObjectName(u"connectionStatusTitle"_s);
    _title->setFont(theme::styles::statusTitle.font());
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primaryInterface());
    _title->setPalette(palette);
    _title->setAlignment(Qt::AlignCenter);
    _loader->setObjectName(u"connectionStatusLoader"_s);
    _loader->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::spacing::ml);
    layout->addStretch(1);
    layout->addWidget(_title);
    layout->addWidget(_loader, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

void ConnectionStatusWidget::render(const QString& text, bool isLoading) {
    _title->setText(text);
    // A screen reader hears the new state without moving there.
    ui_kit::accessibility::announceName(_title, text);
    _loader->setVisible(isLoading);
}

}  // namespace velmo::pages
