// A notification that confirms something went well: a pale green card with a light green border.
#pragma once

#include "core_ui/popup/popup_notification.h"

#include <cmath>

namespace velmo::core_ui {

class InfoPopupNotification final : public PopupNotification {
public:
    // `title` is a translation key; `message` a key or a ready text.
    InfoPopupNotification(QString title, QString message,
                          theme::AppIcon icon = theme::icons::doneIcon)
        : PopupNotification(std::move(title), std::move(message), std::nullopt, icon) {}

    // The success colour over white: a third of it for the border, a twelfth for the card.
    [[nodiscard]] QColor getBorderColor(const theme::AppColorsTheme& colors) const override {
        return overWhite(colors.success(), 1.0 / 3);
    }
    [[nodiscard]] QColor getBackgroundColor(const theme::AppColorsTheme& colors) const override {
        return overWhite(colors.success(), 1.0 / 12);
    }

private:
    static QColor overWhite(const QColor& color, double share) {
        const auto mix = [share](int channel) {
            return static_cast<int>(std::lround(255 - (255 - channel) * share));
        };
        return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
    }
};

}  // namespace velmo::core_ui
