#include "data/local_notification/local_notification_di.h"

#include "core/di/service_locator.h"
#include "data/local_notification/local_notification_service.h"

namespace velmo::data {

void LocalNotificationDI::setup() {
    core::getIt().registerSingletonAsync<LocalNotificationService>(
        []() -> QCoro::Task<std::shared_ptr<LocalNotificationService>> {
            auto service = std::make_shared<LocalNotificationService>(
                core::getIt().get<DesktopNotifications>());
            co_await service->init();
            co_return service;
        });
}

}  // namespace velmo::data
