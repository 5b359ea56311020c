#include "core_ui/popup/remove_all_popups_button.h"

#include "ui_kit/components/app_label.h"

#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/gesture_area/gesture_area.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmo::core_ui {

namespace {

constexpr int pillHeight = theme::sizes::pillHeight;

}  // namespace

RemoveAllPopupsButton::RemoveAllPopupsButton(QMargins insets, std::function<void()> onTap,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("removeAllPopups"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(insets);

    auto* label = ui_kit::plainTextLabel(
        core::AppLocalization::translate("popupNotification.removeAllButton"));
    label->setFont(theme::styles::textButtonLabel.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primary());
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);

    const auto& colors = theme::colors();
    auto* area = new ui_kit::GestureArea(
        label, {ui_kit::HoverEffect::fade, std::nullopt, 0.85}, {0.7, std::move(onTap)},
        ui_kit::BoxDecoration{colors.accent(), std::nullopt, 0.0, pillHeight / 2.0},
        QMargins(theme::spacing::l, 0, theme::spacing::l, 0), this);
    area->setObjectName(QStringLiteral("removeAllPopupsButton"));
    area->setAccessibleName(label->text());
    area->setFixedHeight(pillHeight);
    layout->addWidget(area, 0, Qt::AlignRight);
}

}  // namespace velmo::core_ui
