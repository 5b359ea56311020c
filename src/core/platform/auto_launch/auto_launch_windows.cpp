// Start at log-in on Windows: the Run value under the user's registry key.
#include "core/platform/auto_launch/auto_launch_registration.h"
#include "core/platform/auto_launch/windows/run_key.h"

#include <QDir>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::core {

namespace {

class RunKeyRegistration final : public AutoLaunchRegistration {
public:
    QCoro::Task<void> enable(const QString& appName, const QString& executablePath,
                             const QStringList& arguments) override {
        const std::wstring name = valueName(appName);
        const std::wstring path = QDir::toNativeSeparators(executablePath).toStdWString();
        std::vector<std::wstring> words;
        for (const QString& argument : arguments) {
            words.push_back(argument.toStdWString());
        }
        if (const auto reason = windows_platform::unusableExecutablePath(path, words)) {
            throw std::invalid_argument("Run key: " + *reason);
        }
        const std::wstring command = windows_platform::runKeyCommand(path, words);
        // Written only when it changed: the program moved, or the value is not there yet.
        std::optional<std::wstring> current;
        if (windows_platform::readRunValue(name, current) == 0 && current == command) {
            co_return;
        }
        if (const long status = windows_platform::setRunValue(name, command); status != 0) {
            throw std::runtime_error("Run key: writing the value failed with code " +
                                     std::to_string(status));
        }
    }

    QCoro::Task<void> disable(const QString& appName) override {
        if (const long status = windows_platform::removeRunValue(valueName(appName)); status != 0) {
            throw std::runtime_error("Run key: removing the value failed with code " +
                                     std::to_string(status));
        }
        co_return;
    }

private:
    static std::wstring valueName(const QString& appName) {
        if (appName.isEmpty() || appName.contains(QChar(u'\0'))) {
            throw std::invalid_argument("Run key: the application name is not a value name");
        }
        return appName.toStdWString();
    }
};

}  // namespace

std::shared_ptr<AutoLaunchRegistration> createPlatformAutoLaunchRegistration() {
    return std::make_shared<RunKeyRegistration>();
}

}  // namespace velmo::core
