#include "data/local_notification/local_notification_service.h"

#include "core/logging/log_categories.h"
#include "core/managers/package_info_manager.h"

#include <QDebug>

#include <exception>

namespace velmo::data {

LocalNotificationService::LocalNotificationService(
    std::shared_ptr<DesktopNotifications> notifications)
    : _notifications(std::move(notifications)) {}

QCoro::Task<void> LocalNotificationService::init() {
    try {
        const auto info = co_await core::PackageInfoManager::getAppInfo();
        co_await _notifications->setUp(info.appName);
        _available = true;
    } catch (const std::exception& error) {
        _available = false;
        qCWarning(lcTray).noquote() << "Desktop notifications could not be set up:" << error.what();
    }
}

bool LocalNotificationService::notify(NotificationKind kind, const QString& title,
                                      const QString& body) {
    return _available && _notifications->show(kind, title, body);
}

}  // namespace velmo::data
