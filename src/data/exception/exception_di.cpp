#include "data/exception/exception_di.h"

#include "core/localization/app_localization.h"
#include "data/local_notification/local_notification_service.h"

namespace velmo::data {

void ExceptionDI::setupPreAuth() {
    auto& locator = core::getIt();
    locator.registerSingleton<ErrorHandler>(
        std::make_shared<ErrorHandler>(locator.get<core::InternetConnectionManager>()));
}

void ExceptionDI::notifySessionEnded() {
    auto& locator = core::getIt();
    if (!locator.isReady<LocalNotificationService>()) {
        return;
    }
    locator.get<LocalNotificationService>()->notify(
        NotificationKind::sessionEnded,
        core::AppLocalization::translate("notifications.sessionEnded.title"),
        core::AppLocalization::translate("notifications.sessionEnded.body"));
}

}  // namespace velmo::data
