// The error notification: a pale red card with a light red border.
#pragma once

#include "core/exception/app_exception.h"
#include "core_ui/popup/popup_notification.h"

#include <exception>
#include <memory>

namespace velmo::core_ui {

class ErrorPopupNotification final : public PopupNotification {
public:
    static constexpr auto errorTitleKey = "popupNotification.title.error";

    ErrorPopupNotification(QString title, QString message, std::optional<QString> details = {},
                           theme::AppIcon icon = theme::icons::errorIcon)
        : PopupNotification(std::move(title), std::move(message), std::move(details), icon) {}

    // The exception's text form (message, else key, else the unknown-failure key) and its details.
    [[nodiscard]] static ErrorPopupNotification fromException(const core::AppException& exception) {
        return ErrorPopupNotification(QString::fromLatin1(errorTitleKey), exception.toString(),
                                      exception.details());
    }

    // For a failure that is not an application exception: its text under the error title.
    [[nodiscard]] static ErrorPopupNotification fromText(QString message) {
        return ErrorPopupNotification(QString::fromLatin1(errorTitleKey), std::move(message));
    }

    // What a page shows for a failed action: an application exception as fromException, any
    // other failure by its text.
    [[nodiscard]] static std::shared_ptr<const ErrorPopupNotification> forFailure(
        const std::exception& failure);

    [[nodiscard]] QColor getBorderColor(const theme::AppColorsTheme& colors) const override {
        return colors.errorBorder();
    }
    [[nodiscard]] QColor getBackgroundColor(const theme::AppColorsTheme& colors) const override {
        return colors.errorBackground();
    }
};

}  // namespace velmo::core_ui
