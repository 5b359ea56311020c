#include "core_ui/welcome/welcome_text_widget.h"

#include "ui_kit/components/app_label.h"

#include "core/localization/app_localization.h"
#include "theme/app_icon.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "ui_kit/components/text_with_highlight.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmo::core_ui {

namespace {

constexpr QSize logoSize{172, 40};

}  // namespace

WelcomeTextWidget::WelcomeTextWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("welcomeText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::spacing::xxxl);

    auto* logo = ui_kit::plainTextLabel({}, this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(
        theme::images::corvaneLogo.pixmap(QSizeF(logoSize), std::nullopt, devicePixelRatioF()));
    logo->setAccessibleName(QStringLiteral("Corvane"));
    layout->addWidget(logo, 0, Qt::AlignLeft);

    const auto& colors = theme::colors();
    auto* text = new ui_kit::TextWithHighlight(
        core::AppLocalization::translate("signInScreen.welcome"), theme::styles::welcomeTitle,
        colors.primaryInterface(), std::nullopt, colors.tertiaryInterface(), {}, this);
    text->setObjectName(QStringLiteral("welcomeTitle"));
    text->setWordWrap(false);  // the translation sets its own line breaks
    layout->addWidget(text);
}

}  // namespace velmo::core_ui
