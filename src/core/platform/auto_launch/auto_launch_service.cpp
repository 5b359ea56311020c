#include "core/platform/auto_launch/auto_launch_service.h"

#include "core/async/tasks.h"
#include "core/managers/package_info_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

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
                                     QString executablePath, QString buildFolder)
    : _registration(std::move(registration)),
      _executablePath(std::move(executablePath)),
      _buildFolder(std::move(buildFolder)) {}

QString AutoLaunchService::defaultBuildFolder() {
#if defined(VELMO_BUILD_FOLDER)
    return QStringLiteral(VELMO_BUILD_FOLDER);
#else
    return {};
#endif
}

QCoro::Task<void> AutoLaunchService::setup() {
    // Copied before the first suspension: callers may let the service go once this returns.
    auto registration = _registration;
    const QString path =
        _executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : _executablePath;
    if (!_buildFolder.isEmpty()) {
        const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(_buildFolder)) + u'/';
        if (QDir::cleanPath(QDir::fromNativeSeparators(path)).startsWith(folder)) {
            qInfo().noquote() << "Start at log-in is not registered for a program in its build "
                                 "folder";
            co_return;
        }
    }
    const AppInfo info = co_await PackageInfoManager::getAppInfo();
    runDetached(enableLater(std::move(registration), info.appName, path),
                "start at log-in registration");
}

}  // namespace velmo::core
