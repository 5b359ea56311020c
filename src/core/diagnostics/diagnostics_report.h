// The plain-text report the employee copies into a support ticket: the program and the system,
// where Velmo connects and through which proxy, whether the credential store works, the recent
// connection changes and errors, and the last lines of the log. Addresses lose any user name,
// password, query or fragment; no secret, token or body is ever part of it.
#pragma once

#include "core/config/app_config.h"
#include "core/diagnostics/diagnostics_log.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::core {

struct DiagnosticsFacts {
    QString version;
    QString buildNumber;
    QString operatingSystem;
    // Service name and its address, as configured.
    QList<QPair<QString, QString>> services;
    // "direct", or the proxy's kind, host and port.
    QString proxy;
    // Whether the sign-in can be kept in the operating system's credential store.
    std::optional<bool> credentialStoreAvailable;
    // Where the log files are, with the home folder as "~".
    QString logFolder;
    // The log's last lines, oldest first, as the log file has them.
    QStringList recentLog;
    // Built with the development deployment file.
    bool developmentBuild = false;
};

// Log lines a report carries.
inline constexpr int diagnosticsLogLines = 50;

// The configured addresses of `config`; never its secrets or client ids.
[[nodiscard]] QList<QPair<QString, QString>> serviceAddresses(const AppConfig& config);
// `url` without user name, password, query or fragment.
[[nodiscard]] QString addressOnly(const QString& url);
// The proxy the system gives for `url`, described without its credentials.
[[nodiscard]] QString proxyFor(const QString& url);

[[nodiscard]] QString diagnosticsReport(const DiagnosticsFacts& facts,
                                        const DiagnosticsLog& log = DiagnosticsLog::instance());

}  // namespace velmo::core
