#include "pages/general/widgets/retry_line.h"

#include "ui_kit/components/app_label.h"

#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace velmo::pages {

RetryLine::RetryLine(QWidget* parent)
    : QWidget(parent),
      _countdown(ui_kit::plainTextLabel({}, this)),
      _retry(ui_kit::plainTextLabel({}, this)) {
    setObjectName(u"retryLine"_s);
    const auto& colors = theme::colors();
    _countdown->setObjectName(u"retryCountdown"_s);
    _countdown->setFont(theme::styles::body.font());
    QPalette palette = _countdown->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryInterface());
    _countdown->setPalette(palette);

    _retry->setObjectName(u"retryNowLink"_s);
    _retry->setFont(theme::styles::body.font());
    _retry->setTextFormat(Qt::RichText);  // rich text: our own link, its title escaped
    const QString title = core::AppLocalization::translate("generalScreen.retryNow");
    _retry->setText(
        QStringLiteral("<a href=\"#retry\" style=\"color: %1; text-decoration: none;\">%2</a>")
            .arg(colors.link().name(), title.toHtmlEscaped()));
    _retry->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    _retry->setCursor(Qt::PointingHandCursor);
    _retry->setAccessibleName(title);
    connect(_retry, &QLabel::linkActivated, this, [this] {
        if (_onRetryNow) {
            _onRetryNow();
        }
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::spacing::sm);
    row->addStretch(1);
    row->addWidget(_countdown);
    row->addWidget(_retry);
    row->addStretch(1);
}

void RetryLine::render(int secondsLeft) {
    const QString text =
        core::AppLocalization::translate("generalScreen.retryingIn").arg(secondsLeft);
    _countdown->setText(text);
    _countdown->setAccessibleName(text);
}

}  // namespace velmo::pages
