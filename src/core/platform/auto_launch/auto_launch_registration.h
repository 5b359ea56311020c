// Registration of the program to start at user log-in, one implementation per platform.
#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velmo::core {

class AutoLaunchRegistration {
public:
    virtual ~AutoLaunchRegistration() = default;

    // Makes `executablePath` start at log-in under `appName`, replacing an older path. Throws
    // std::runtime_error (or std::invalid_argument for an unusable name) when it cannot.
    virtual QCoro::Task<void> enable(const QString& appName, const QString& executablePath) = 0;
};

// The registration of the platform the program runs on.
[[nodiscard]] std::shared_ptr<AutoLaunchRegistration> createPlatformAutoLaunchRegistration();

}  // namespace velmo::core
