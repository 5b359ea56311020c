#include "update/installer_launch.h"

#include "core/platform/platform_files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace velmo::update {

using namespace Qt::StringLiterals;

namespace {

enum class Kind { msi, run };

std::optional<Kind> kindOf(const QString& fileName, core::OperatingSystem system) {
    const QString name = fileName.toLower();
    switch (system) {
        case core::OperatingSystem::windows:
            return name.endsWith(u".msi"_s) ? std::optional(Kind::msi) : std::nullopt;
        case core::OperatingSystem::linux:
            return name.endsWith(u".run"_s) ? std::optional(Kind::run) : std::nullopt;
        case core::OperatingSystem::macos:
        case core::OperatingSystem::ios:
        case core::OperatingSystem::android:
        case core::OperatingSystem::web:
        case core::OperatingSystem::unknown:
            break;
    }
    return std::nullopt;
}

}  // namespace

bool InstallerLaunchPlan::isInstallerFor(const QUrl& url, core::OperatingSystem system) {
    return kindOf(url.fileName(), system).has_value();
}

std::optional<InstallerLaunch> InstallerLaunchPlan::forFile(const QString& file,
                                                            core::OperatingSystem system) {
    const auto kind = kindOf(QFileInfo(file).fileName(), system);
    if (!kind) {
        return std::nullopt;
    }
    // Windows reads its own separators; a plan for Linux keeps the path as it is.
    const QString native =
        system == core::OperatingSystem::windows ? QDir::toNativeSeparators(file) : file;
    switch (*kind) {
        case Kind::msi:
            // A progress bar and no questions: the employee already agreed in our dialog. By
            // its full path: never an msiexec.exe that the search path happens to find first.
            return InstallerLaunch{core::windowsSystemFolder() + u"\\msiexec.exe"_s,
                                   {u"/i"_s, native, u"/passive"_s, u"/norestart"_s}};
        case Kind::run:
            // Through the shell: the folder may be on a file system mounted noexec.
            return InstallerLaunch{u"/bin/sh"_s, {native}};
    }
    return std::nullopt;
}

std::optional<qint64> InstallerLaunchPlan::start(const QString& file, QString* error) {
    const auto launch = forFile(file);
    if (!launch) {
        *error = u"not an installer for this system"_s;
        return std::nullopt;
    }
    QProcess process;
    process.setProgram(launch->program);
    process.setArguments(launch->arguments);
    process.setWorkingDirectory(QFileInfo(file).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        *error = process.errorString();
        return std::nullopt;
    }
    return pid;
}

}  // namespace velmo::update
