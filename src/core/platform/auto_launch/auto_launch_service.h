// Start at log-in as the employee chose it: on unless turned off, remembered in the settings. The
// registered command carries loginStartArgument, so a start from log-in can tell itself apart. A
// program started from its own build folder registers and removes nothing (a developer's run
// would otherwise leave an autostart entry pointing into it) unless the build asked for it.
#pragma once

#include "core/platform/auto_launch/auto_launch_registration.h"

#include <QCoroTask>
#include <QSettings>

#include <memory>

namespace velmo::core {

class AutoLaunchService final {
public:
    // The settings key of the employee's choice.
    static constexpr auto enabledKey = "startAtLogin";
    // The argument of the command registered to run at log-in.
    static constexpr auto loginStartArgument = "--autostart";

    // `settings` defaults to the application's settings.
    explicit AutoLaunchService(std::shared_ptr<AutoLaunchRegistration> registration =
                                   createPlatformAutoLaunchRegistration(),
                               QString executablePath = {},
                               QString buildFolder = defaultBuildFolder(),
                               std::shared_ptr<QSettings> settings = {});

    // The folder this program was built in, unless the build registers from there too
    // (VELMO_AUTOSTART_FROM_BUILD); empty when there is none to skip.
    [[nodiscard]] static QString defaultBuildFolder();

    // Whether the program starts at log-in: true until the employee turns it off.
    [[nodiscard]] bool isEnabled() const;

    // Applies the stored choice: reads the application name, then starts the registration (or its
    // removal) and returns without waiting for it. A failure is logged and never reaches the
    // caller.
    QCoro::Task<void> setup();

    // Remembers the choice and applies it in the background as setup() does.
    QCoro::Task<void> setEnabled(bool enabled);

private:
    std::shared_ptr<AutoLaunchRegistration> _registration;
    QString _executablePath;
    QString _buildFolder;
    std::shared_ptr<QSettings> _settings;
};

}  // namespace velmo::core
