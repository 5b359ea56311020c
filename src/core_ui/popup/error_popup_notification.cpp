#include "core_ui/popup/error_popup_notification.h"

namespace velmo::core_ui {

std::shared_ptr<const ErrorPopupNotification> ErrorPopupNotification::forFailure(
    const std::exception& failure) {
    if (const auto* known = dynamic_cast<const core::AppException*>(&failure)) {
        return std::make_shared<ErrorPopupNotification>(fromException(*known));
    }
    return std::make_shared<ErrorPopupNotification>(fromText(QString::fromUtf8(failure.what())));
}

}  // namespace velmo::core_ui
