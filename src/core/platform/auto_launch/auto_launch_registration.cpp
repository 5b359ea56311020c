#include "core/platform/auto_launch/auto_launch_registration.h"

#ifdef Q_OS_WIN
#include "core/platform/auto_launch/windows/run_key.h"

#include <QDir>

#include <stdexcept>
#include <string>
#else
#include "core/platform/auto_launch/linux/xdg_autostart_registration.h"
#endif

namespace velmo::core {

#ifdef Q_OS_WIN
namespace {

class RunKeyRegistration final : public AutoLaunchRegistration {
public:
    QCoro::Task<void> enable(const QString& appName, const QString& executablePath) override {
        const long status = windows::setRunValue(
            appName.toStdWString(),
            windows::runKeyCommand(QDir::toNativeSeparators(executablePath).toStdWString()));
        if (status != 0) {
            throw std::runtime_error("Run key: writing the value failed with code " +
                                     std::to_string(status));
        }
        co_return;
    }
};

}  // namespace
#endif

std::shared_ptr<AutoLaunchRegistration> createPlatformAutoLaunchRegistration() {
#ifdef Q_OS_WIN
    return std::make_shared<RunKeyRegistration>();
#else
    return std::make_shared<XdgAutostartRegistration>();
#endif
}

}  // namespace velmo::core
