// How a platform runs a release's installer: an MSI through System32's msiexec with a
// progress-only window on Windows, a self-contained ".run" script through /bin/sh on Linux.
// Anything else is not an installer here, and a feed item that offers one is passed over: an EXE
// would run as whatever it is, where msiexec installs only a package, logs it, and can roll it
// back.
#pragma once

#include "core/platform/device_info/device_info.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmo::update {

struct InstallerLaunch {
    QString program;
    QStringList arguments;

    bool operator==(const InstallerLaunch&) const = default;
};

class InstallerLaunchPlan final {
public:
    // Whether the file at `url` (by its name) is an installer `system` can run.
    [[nodiscard]] static bool isInstallerFor(
        const QUrl& url, core::OperatingSystem system = core::currentOperatingSystem());
    // The command that installs `file` on `system`; nothing when it is not an installer there.
    [[nodiscard]] static std::optional<InstallerLaunch> forFile(
        const QString& file, core::OperatingSystem system = core::currentOperatingSystem());
    // Starts `file`'s installer on its own, outliving this program: its process id, or nothing
    // with `error` set when it is not an installer here or could not be started.
    [[nodiscard]] static std::optional<qint64> start(const QString& file, QString* error);
};

}  // namespace velmo::update
