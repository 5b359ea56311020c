#include "app/presence/diagnostics_text.h"

#include "core/config/app_config.h"
#include "core/diagnostics/diagnostics_report.h"
#include "core/logging/app_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace velmo::app {

namespace {

// The folder without the employee's user name in it.
QString withHomeAsTilde(const QString& path) {
    const QString home = QDir::homePath();
    return path.startsWith(home + u'/') ? u'~' + path.mid(home.size()) : path;
}

}  // namespace

QString diagnosticsText(const core::AppConfig& config,
                        std::optional<bool> credentialStoreAvailable) {
    core::DiagnosticsFacts facts;
    facts.version = QCoreApplication::applicationVersion();
    facts.buildNumber = QCoreApplication::instance()->property("buildNumber").toString();
    facts.operatingSystem = QStringLiteral("%1 (%2 %3, %4)")
                                .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                     QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
    facts.services = core::serviceAddresses(config);
    facts.developmentBuild = config.isDevelopment();
    facts.proxy = core::proxyFor(config.backendBaseUrl);
    facts.credentialStoreAvailable = credentialStoreAvailable;
    facts.logFolder = QDir::toNativeSeparators(withHomeAsTilde(core::AppLog::folder()));
    facts.recentLog = core::AppLog::recentLines(core::diagnosticsLogLines);
    return core::diagnosticsReport(facts);
}

}  // namespace velmo::app
