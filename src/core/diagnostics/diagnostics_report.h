// The plain-text report the employee copies into a support ticket: the program and the system,
// where Velmo connects and through which proxy, whether the credential store works, and the
// recent connection changes and errors. Addresses lose any user name, password, query or
// fragment; no secret, token or body is ever part of it.
#pragma once

#include "core/config/app_config.h"
#include "core/diagnostics/diagnostics_log.h"

#include <QList>
#include <QPair>
#include <QString>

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
    // Built with the development deployment file.
    bool developmentBuild = false;
};

// The configured addresses of `config`; never its secrets or client ids.
[[nodiscard]] QList<QPair<QString, QString>> serviceAddresses(const AppConfig& config);
// `url` without user name, password, query or fragment.
[[nodiscard]] QString addressOnly(const QString& url);
// The proxy the system gives for `url`, described without its credentials.
[[nodiscard]] QString proxyFor(const QString& url);

[[nodiscard]] QString diagnosticsReport(const DiagnosticsFacts& facts,
                                        const DiagnosticsLog& log = DiagnosticsLog::instance());

}  // namespace velmo::core
