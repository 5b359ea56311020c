// The Linux answers of the platform's files, folders and desktop settings.
// src/core/CMakeLists.txt builds this file or platform_windows.cpp; the hardware facts and the
// start at log-in have their own files in device_info/ and auto_launch/.
#include "core/platform/desktop_settings.h"
#include "core/platform/platform_files.h"
#include "core/platform/private_folder.h"
#include "core/platform/tls_backend.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace velmo::core {

bool taskbarIsLight() {
    return qEnvironmentVariable("VELMO_TRAY_THEME") == QStringLiteral("light");
}

std::function<QByteArray(const char* name)> proxyVariables() {
    return [](const char* name) { return qgetenv(name); };
}

bool chooseTlsBackend() {
    return QSslSocket::setActiveBackend(QStringLiteral("openssl"));
}

QString logFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    }
    return QDir(base).filePath(QStringLiteral("velmo/logs"));
}

bool ensureUserFolder(const QString& folder, QString* error) {
    return PrivateFolder::ensure(folder, error);
}

void makeSettingsPrivate(const QString& file) {
    QString error;
    if (!PrivateFolder::ensure(QFileInfo(file).absolutePath(), &error)) {
        // Too early for the log; the settings hold no secret, only the employee's choices.
        std::fprintf(stderr, "Velmo: the settings folder cannot be made private: %s\n",
                     qUtf8Printable(error));
        return;
    }
    if (QFile::exists(file)) {
        ::chmod(QFile::encodeName(file).constData(), 0600);
    }
}

bool standardErrorIsRead() {
    const int fd = fileno(stderr);
    if (isatty(fd) != 0) {
        return true;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    // A file or a pipe, not the null device.
    return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

QByteArray nativeFileName(const QString& path) {
    return QFile::encodeName(path);
}

QString windowsSystemFolder() {
    return QStringLiteral("C:\\Windows\\System32");
}

}  // namespace velmo::core
