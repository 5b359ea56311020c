// The Windows implementations of the platform facilities: thin Qt adapters over the Win32 code in
// the windows/ folders. src/core/CMakeLists.txt builds this file or platform_linux.cpp.
#include "core/platform/auto_launch/auto_launch_registration.h"
#include "core/platform/auto_launch/windows/run_key.h"
#include "core/platform/desktop_settings.h"
#include "core/platform/device_info/device_info.h"
#include "core/platform/device_info/hardware_info.h"
#include "core/platform/device_info/platform_info.h"
#include "core/platform/held_file.h"
#include "core/platform/platform_files.h"
#include "core/platform/private_folder.h"
#include "core/platform/windows/held_file.h"
#include "core/platform/windows/owned_folder.h"
#include "core/platform/windows/serial_number.h"
#include "core/platform/windows/wmi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <io.h>
#include <qt_windows.h>

#include <cstdio>

#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::core {

namespace {

std::optional<QString> toText(const std::optional<std::wstring>& value) {
    if (!value) {
        return std::nullopt;
    }
    const QString text = QString::fromStdWString(*value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

class WmiHardwareInfoSource final : public HardwareInfoSource {
public:
    HardwareInfo query() const override {
        const auto wmi = windows_platform::queryHardware();
        return {toText(wmi.productUuid), toText(wmi.productName), toText(wmi.computerName)};
    }
};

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

std::unique_ptr<HardwareInfoSource> makePlatformHardwareInfoSource() {
    return std::make_unique<WmiHardwareInfoSource>();
}

std::shared_ptr<AutoLaunchRegistration> createPlatformAutoLaunchRegistration() {
    return std::make_shared<RunKeyRegistration>();
}

std::optional<QString> native::readSerialNumber() {
    return toText(windows_platform::readSerialNumber());
}

OperatingSystem currentOperatingSystem() {
    return OperatingSystem::windows;
}

bool taskbarIsLight() {
    // Absent on Windows versions before the light taskbar, whose taskbar is dark.
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\"
                       "Personalize"),
        QSettings::NativeFormat);
    return personalize.value(QStringLiteral("SystemUsesLightTheme"), 0).toInt() != 0;
}

std::function<QByteArray(const char* name)> proxyVariables() {
    return {};
}

QString logFolder() {
    // GenericDataLocation is %LOCALAPPDATA% on Windows.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Velmo/logs"));
}

bool standardErrorIsRead() {
    // A window program has no standard error unless it was started with one.
    const int fd = _fileno(stderr);
    const auto handle = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

QByteArray nativeFileName(const QString& path) {
    return QDir::toNativeSeparators(path).toUtf8();
}

QString windowsSystemFolder() {
    return QString::fromStdWString(windows_platform::systemFolder());
}

bool PrivateFolder::ensure(const QString& path, QString* error) {
    std::string reason;
    if (!windows_platform::ensureOwnedFolder(QDir::toNativeSeparators(path).toStdWString(),
                                             &reason)) {
        *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

int PrivateFolder::removeOld(const QString& root, const QString& prefix, std::chrono::seconds age) {
    return windows_platform::removeOldOwnedFolders(QDir::toNativeSeparators(root).toStdWString(),
                                                   prefix.toStdWString(), age.count());
}

HeldFile::~HeldFile() {
    close();
}

bool HeldFile::open(const QString& path) {
    close();
    void* handle = windows_platform::holdFile(QDir::toNativeSeparators(path).toStdWString());
    if (handle == nullptr) {
        return false;
    }
    _native = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

void HeldFile::close() {
    if (isOpen()) {
        windows_platform::releaseHeldFile(reinterpret_cast<void*>(std::exchange(_native, closed)));
    }
}

std::optional<QByteArray> HeldFile::sha256() const {
    if (!isOpen()) {
        return std::nullopt;
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const bool read = windows_platform::readHeldFile(
        reinterpret_cast<void*>(_native),
        [](void* context, const char* bytes, long size) {
            static_cast<QCryptographicHash*>(context)->addData(QByteArrayView(bytes, size));
        },
        &digest);
    return read ? std::optional(digest.result()) : std::nullopt;
}

bool HeldFile::isNamedBy(const QString& path) const {
    // Held without delete or write sharing, the name cannot be given to another file meanwhile.
    Q_UNUSED(path);
    return isOpen();
}

}  // namespace velmo::core
