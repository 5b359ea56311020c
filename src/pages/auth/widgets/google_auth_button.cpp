#include "pages/auth/widgets/google_auth_button.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_icon.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmo::pages {

using namespace Qt::StringLiterals;

namespace {

QWidget* buttonContent(const QString& label) {
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::spacing::ml);
    row->addStretch(1);
    auto* logo = ui_kit::plainTextLabel({}, box);
    logo->setPixmap(theme::icons::googleLogo.pixmap(24, std::nullopt, box->devicePixelRatioF()));
    logo->setFixedSize(theme::sizes::iconLarge, theme::sizes::iconLarge);
    row->addWidget(logo, 0, Qt::AlignVCenter);
    auto* text = ui_kit::plainTextLabel(label, box);
    text->setObjectName(u"googleAuthLabel"_s);
    text->setFont(theme::styles::googleButton.font());
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primaryInterface());
    text->setPalette(palette);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

ui_kit::BoxDecoration buttonDecoration() {
    const auto& colors = theme::colors();
    return ui_kit::BoxDecoration{
        colors.primary(), colors.border(), 1.0, theme::radii::large, ui_kit::BoxShape::rectangle,
        std::nullopt};
}

}  // namespace

GoogleAuthButton::GoogleAuthButton(const QString& label, std::function<void()> onTap,
                                   QWidget* parent)
    : GestureArea(buttonContent(label),
                  {ui_kit::HoverEffect::color,
                   theme::colors().shadow(),
                   std::nullopt,
                   Qt::PointingHandCursor,
                   {},
                   {}},
                  {0.5, std::move(onTap)}, buttonDecoration(),
                  QMargins(theme::spacing::xxl, 0, theme::spacing::xxl, 0), parent) {
    setObjectName(u"googleAuthButton"_s);
    setAccessibleName(label);
    setMaximumWidth(maxWidth);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace velmo::pages
