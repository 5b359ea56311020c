// Makes the program start whenever the employee logs in, under its application name.
#pragma once

#include "core/platform/auto_launch/auto_launch_registration.h"

#include <QCoroTask>

#include <memory>

namespace velmo::core {

class AutoLaunchService final {
public:
    explicit AutoLaunchService(std::shared_ptr<AutoLaunchRegistration> registration =
                                   createPlatformAutoLaunchRegistration(),
                               QString executablePath = {});

    // Reads the application name, then starts the registration and returns without waiting for
    // it: a registration failure is logged and never reaches the caller.
    QCoro::Task<void> setup();

private:
    std::shared_ptr<AutoLaunchRegistration> _registration;
    QString _executablePath;
};

}  // namespace velmo::core
