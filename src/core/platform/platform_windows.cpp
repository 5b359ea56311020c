// The Windows answers of the platform's files, folders and desktop settings: thin Qt adapters over
// the Win32 code in windows/. src/core/CMakeLists.txt builds this file or platform_linux.cpp; the
// hardware facts and the start at log-in have their own files in device_info/ and auto_launch/.
#include "core/platform/desktop_settings.h"
#include "core/platform/held_file.h"
#include "core/platform/platform_files.h"
#include "core/platform/private_folder.h"
#include "core/platform/tls_backend.h"
#include "core/platform/windows/held_file.h"
#include "core/platform/windows/owned_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QSslSocket>
#include <QStandardPaths>

#include <io.h>
#include <qt_windows.h>

#include <cstdio>

#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::core {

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

bool chooseTlsBackend() {
    // Qt would prefer OpenSSL's plugin wherever one can be found; the package ships none.
    return QSslSocket::setActiveBackend(QStringLiteral("schannel"));
}

QString logFolder() {
    // GenericDataLocation is %LOCALAPPDATA% on Windows.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Velmo/logs"));
}

bool ensureUserFolder(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("it cannot be made");
        return false;
    }
    return true;
}

void makeSettingsPrivate(const QString& file) {
    Q_UNUSED(file);  // the settings are in the user's own registry hive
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

int PrivateFolder::removeOld(const QString& root, const QString& prefix,
                             std::chrono::system_clock::time_point cutoff) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(cutoff.time_since_epoch()).count();
    return windows_platform::removeOldOwnedFolders(QDir::toNativeSeparators(root).toStdWString(),
                                                   prefix.toStdWString(), seconds);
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

bool HeldFile::isOpenedBy(qint64 pid) const {
    Q_UNUSED(pid);  // msiexec's service may be the one that has it
    return isOpen() && windows_platform::isHeldFileOpenElsewhere(reinterpret_cast<void*>(_native));
}

}  // namespace velmo::core
