// What state containers hand to showPopup: a titled message with an icon and optional details.
#pragma once

#include "popup_stack/notification.h"
#include "theme/app_colors.h"
#include "theme/app_icon.h"

#include <QColor>
#include <QString>

#include <optional>

namespace velmo::core_ui {

class PopupNotification : public popup_stack::Notification {
public:
    PopupNotification(QString title, QString message, std::optional<QString> details,
                      theme::AppIcon icon)
        : _title(std::move(title)),
          _message(std::move(message)),
          _details(std::move(details)),
          _icon(icon) {}

    // Translation key of the heading.
    [[nodiscard]] const QString& title() const { return _title; }
    // A translation key, or a ready text shown unchanged.
    [[nodiscard]] const QString& message() const { return _message; }
    // Shown under the message, never translated.
    [[nodiscard]] const std::optional<QString>& details() const { return _details; }
    [[nodiscard]] const theme::AppIcon& icon() const { return _icon; }

    [[nodiscard]] virtual QColor getBorderColor(const theme::AppColorsTheme& colors) const = 0;
    [[nodiscard]] virtual QColor getBackgroundColor(const theme::AppColorsTheme& colors) const = 0;

private:
    QString _title;
    QString _message;
    std::optional<QString> _details;
    theme::AppIcon _icon;
};

}  // namespace velmo::core_ui
