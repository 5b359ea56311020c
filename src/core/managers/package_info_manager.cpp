#include "core/managers/package_info_manager.h"

#include <QCoreApplication>
#include <QVariant>

#include <stdexcept>

namespace velmo::core {

QCoro::Task<AppInfo> PackageInfoManager::getAppInfo() {
    const auto* application = QCoreApplication::instance();
    if (application == nullptr) {
        throw std::runtime_error("Package information is not available before the application");
    }
    co_return AppInfo{QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                      application->property("buildNumber").toString()};
}

}  // namespace velmo::core
