// Registration of the program to start at user log-in, one implementation per platform.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmo::core {

class AutoLaunchRegistration {
public:
    virtual ~AutoLaunchRegistration() = default;

    // Makes `executablePath` start at log-in under `appName` with `arguments`, replacing an older
    // registration. Throws std::runtime_error (or std::invalid_argument for an unusable name or
    // path) when it cannot.
    virtual QCoro::Task<void> enable(const QString& appName, const QString& executablePath,
                                     const QStringList& arguments) = 0;
    // Removes the registration under `appName`; none there counts as removed. Throws
    // std::runtime_error (or std::invalid_argument for an unusable name) when it cannot.
    virtual QCoro::Task<void> disable(const QString& appName) = 0;
};

// The registration of the platform the program runs on.
[[nodiscard]] std::shared_ptr<AutoLaunchRegistration> createPlatformAutoLaunchRegistration();

}  // namespace velmo::core
