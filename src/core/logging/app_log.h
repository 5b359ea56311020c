// The program's log: Qt's message handler writes every line (ours and Qt's own) to a rotating file
// in the per-user state folder and, when someone reads it, to standard error. Each line is passed
// through redactForLog first.
#pragma once

#include "core/logging/rotating_log_file.h"
#include "core/platform/platform_files.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace velmo::core {

struct AppLogOptions;

class AppLog final {
public:
    // Environment variable and setting that switch debug lines on: "all", or areas separated by
    // commas ("rpc,stream"); see log_categories.h for the areas.
    static constexpr auto debugVariable = "VELMO_DEBUG_LOG";
    static constexpr auto debugSetting = "logging/debug";
    // Longest text kept of one message, so one line cannot fill a file.
    static constexpr qsizetype longestMessage = 8 * 1024;

    using Options = AppLogOptions;

    // Installs the handler. Without a writable file it says so once on standard error and goes
    // on logging there only; returns whether the file is open.
    static bool install(const Options& options);
    static bool install();
    // Gives Qt its own handler back and closes the file (tests).
    static void uninstall();
    [[nodiscard]] static bool isWritingFile();
    // The folder of the installed log, else the default one.
    [[nodiscard]] static QString folder();

    // The last `count` lines of the log, oldest first (from the older file too where needed).
    [[nodiscard]] static QStringList recentLines(int count);

    // "2026-12-17T13:14:57.123Z WARN  velmo.rpc: text" with a line feed; lines after the
    // message's first are indented, so every entry starts with its time.
    [[nodiscard]] static QByteArray formatLine(const QDateTime& utc, QtMsgType type,
                                               const char* category, const QString& message);

    // The logging rules for a debug switch's value ("all", "rpc,auth", empty for none).
    [[nodiscard]] static QString debugRules(const QString& switchValue);
    // Debug lines off for every area, except those the environment or the setting turn on.
    static void applyDebugSwitch(const QString& settingValue);
};

struct AppLogOptions {
    QString folder = logFolder();  // the platform's
    LogFileLimits limits;
    // Standard error too: a terminal, or a file or pipe someone redirected it to.
    bool toStandardError = standardErrorIsRead();
};

}  // namespace velmo::core
