#include "core/platform/auto_launch/auto_launch_service.h"

#include "core/async/tasks.h"
#include "core/managers/package_info_manager.h"

#include <QCoreApplication>

#include <chrono>

namespace velmo::core {

namespace {

QCoro::Task<void> enableLater(std::shared_ptr<AutoLaunchRegistration> registration, QString appName,
                              QString executablePath) {
    // Let the start-up sequence go on first; the write overlaps it.
    co_await delay(std::chrono::milliseconds(0));
    co_await registration->enable(appName, executablePath);
}

}  // namespace

AutoLaunchService::AutoLaunchService(std::shared_ptr<AutoLaunchRegistration> registration,
                                     QString executablePath)
    : _registration(std::move(registration)), _executablePath(std::move(executablePath)) {}

QCoro::Task<void> AutoLaunchService::setup() {
    // Copied before the first suspension: callers may let the service go once this returns.
    auto registration = _registration;
    const QString path =
        _executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : _executablePath;
    const AppInfo info = co_await PackageInfoManager::getAppInfo();
    runDetached(enableLater(std::move(registration), info.appName, path),
                "start at log-in registration");
}

}  // namespace velmo::core
