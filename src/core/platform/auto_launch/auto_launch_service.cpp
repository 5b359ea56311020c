#include "core/platform/auto_launch/auto_launch_service.h"

#include "core/async/tasks.h"
#include "core/logging/log_categories.h"
#include "core/managers/package_info_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace velmo::core {

namespace {

QCoro::Task<void> applyLater(std::shared_ptr<AutoLaunchRegistration> registration, bool enabled,
                             QString appName, QString executablePath) {
    // Let the start-up sequence go on first; the write overlaps it.
    co_await delay(std::chrono::milliseconds(0));
    if (enabled) {
        const QStringList arguments{QString::fromLatin1(AutoLaunchService::loginStartArgument)};
        co_await registration->enable(appName, executablePath, arguments);
    } else {
        co_await registration->disable(appName);
    }
}

// The path with links resolved, so that a checkout reached through a link is still recognised;
// a path that does not exist (yet) is compared as written.
QString resolvedPath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir::fromNativeSeparators(path)) : canonical;
}

}  // namespace

AutoLaunchService::AutoLaunchService(std::shared_ptr<AutoLaunchRegistration> registration,
                                     QString executablePath, QString buildFolder,
                                     std::shared_ptr<QSettings> settings)
    : _registration(std::move(registration)),
      _executablePath(std::move(executablePath)),
      _buildFolder(std::move(buildFolder)),
      _settings(settings ? std::move(settings) : std::make_shared<QSettings>()) {}

QString AutoLaunchService::defaultBuildFolder() {
#if defined(VELMO_BUILD_FOLDER)
    return QStringLiteral(VELMO_BUILD_FOLDER);
#else
    return {};
#endif
}

bool AutoLaunchService::isEnabled() const {
    return _settings->value(QString::fromLatin1(enabledKey), true).toBool();
}

QCoro::Task<void> AutoLaunchService::setEnabled(bool enabled) {
    _settings->setValue(QString::fromLatin1(enabledKey), enabled);
    _settings->sync();
    if (_settings->status() != QSettings::NoError) {
        qCWarning(lcTray).noquote() << "The start at log-in choice could not be saved";
    }
    co_await setup();
}

QCoro::Task<void> AutoLaunchService::setup() {
    // Copied before the first suspension: callers may let the service go once this returns.
    auto registration = _registration;
    const bool enabled = isEnabled();
    const QString path =
        _executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : _executablePath;
    if (!_buildFolder.isEmpty()) {
        const QString folder = resolvedPath(_buildFolder) + u'/';
        if (resolvedPath(path).startsWith(folder)) {
            qCInfo(lcTray).noquote()
                << "Start at log-in is not registered for a program in its build "
                   "folder";
            co_return;
        }
    }
    const AppInfo info = co_await PackageInfoManager::getAppInfo();
    runDetached(applyLater(std::move(registration), enabled, info.appName, path),
                enabled ? "start at log-in registration" : "start at log-in removal");
}

}  // namespace velmo::core
