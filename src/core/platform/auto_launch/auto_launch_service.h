// Makes the program start whenever the employee logs in, under its application name. A program
// started from its own build folder registers nothing (a developer's run would otherwise leave an
// autostart entry pointing into it) unless the build asked for it.
#pragma once

#include "core/platform/auto_launch/auto_launch_registration.h"

#include <QCoroTask>

#include <memory>

namespace velmo::core {

class AutoLaunchService final {
public:
    explicit AutoLaunchService(std::shared_ptr<AutoLaunchRegistration> registration =
                                   createPlatformAutoLaunchRegistration(),
                               QString executablePath = {},
                               QString buildFolder = defaultBuildFolder());

    // The folder this program was built in, unless the build registers from there too
    // (VELMO_AUTOSTART_FROM_BUILD); empty when there is none to skip.
    [[nodiscard]] static QString defaultBuildFolder();

    // Reads the application name, then starts the registration and returns without waiting for
    // it: a registration failure is logged and never reaches the caller.
    QCoro::Task<void> setup();

private:
    std::shared_ptr<AutoLaunchRegistration> _registration;
    QString _executablePath;
    QString _buildFolder;
};

}  // namespace velmo::core
