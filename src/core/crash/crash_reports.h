// The Qt side of crash reports: installing the handler for this run, and at the next start
// finding the report of a crash that has not been offered to the employee yet.
#pragma once

#include <QString>

#include <optional>

class QSettings;

namespace velmo::core {

struct CrashReport {
    // The text file; on Windows a .dmp of the same name lies beside it.
    QString path;
    // What "Copy report" hands to the IT desk.
    QString text;
};

class CrashReports final {
public:
    // Remembers the newest report already offered, so each is offered once.
    static constexpr auto offeredSetting = "crashReports/lastOffered";
    // Reports kept in the folder, the newest ones.
    static constexpr int kept = 5;
    // A report's text is short; more than this is not read.
    static constexpr qint64 largestText = 256 * 1024;

    // Installs the crash handler writing into `folder` (made if missing), its reports headed
    // with `version` and `build`.
    static bool install(const QString& folder, const QString& version, const QString& build);

    // The newest report in `folder` newer than the one `settings` names as offered, if any.
    [[nodiscard]] static std::optional<CrashReport> unoffered(const QString& folder,
                                                              const QSettings& settings);
    // Records `report` (and every older one) as offered.
    static void markOffered(const CrashReport& report, QSettings& settings);
    // Deletes all but the newest `kept` reports (and their dumps).
    static void prune(const QString& folder);
};

}  // namespace velmo::core
