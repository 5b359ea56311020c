#include "ui_kit/components/page_state.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/components/app_text_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmo::ui_kit {

PageState::PageState(const theme::AppIcon& icon, const QString& title, const QString& buttonTitle,
                     std::function<void()> onButtonTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pageState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);

    auto* picture = ui_kit::plainTextLabel({}, this);
    picture->setObjectName(QStringLiteral("pageStateIcon"));
    picture->setPixmap(icon.pixmap(100, std::nullopt, devicePixelRatioF()));
    picture->setFixedSize(100, 100);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(theme::spacing::xl);

    auto* heading = ui_kit::plainTextLabel(title, this);
    heading->setObjectName(QStringLiteral("pageStateTitle"));
    heading->setFont(theme::styles::textButton.font());
    heading->setAlignment(Qt::AlignCenter);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, theme::colors().blackMedium());
    heading->setPalette(palette);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addSpacing(theme::spacing::xl);

    column->addWidget(new AppTextButton(buttonTitle, std::move(onButtonTap), this), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace velmo::ui_kit
