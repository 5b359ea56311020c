#include "core/crash/crash_reports.h"

#include "core/crash/crash_handler.h"
#include "core/platform/platform_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <exception>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

// Report files, oldest first: their names start with the UTC time, so they sort by it.
QStringList reportNames(const QString& folder) {
    return QDir(folder).entryList({QString::fromLatin1(crash::reportPrefix) + u"*.txt"_s},
                                  QDir::Files, QDir::Name);
}

// An exception nobody caught ends the program through qFatal, so its text reaches the log and
// the report (both through the log's guard) before the abort.
[[noreturn]] void onTerminate() {
    QByteArray what = "an exception of an unknown type";
    if (const auto exception = std::current_exception()) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
    } else {
        what = "std::terminate without an exception";
    }
    qFatal("An exception nobody caught ended the program: %s", what.left(512).constData());
}

}  // namespace

bool CrashReports::install(const QString& folder, const QString& version, const QString& build) {
    QDir().mkpath(folder);
    // The handler opens its files by name, in the system's own bytes.
    const QByteArray name = nativeFileName(folder);
    std::set_terminate(onTerminate);
    return crash::install(name.constData(), version.toUtf8().constData(),
                          build.toUtf8().constData());
}

std::optional<CrashReport> CrashReports::unoffered(const QString& folder,
                                                   const QSettings& settings) {
    const QStringList names = reportNames(folder);
    if (names.isEmpty() ||
        names.last() <= settings.value(QString::fromLatin1(offeredSetting)).toString()) {
        return std::nullopt;
    }
    QFile file(QDir(folder).filePath(names.last()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QString text = QString::fromUtf8(file.read(largestText));
    text.replace(u"\r\n"_s, u"\n"_s);
    return CrashReport{file.fileName(), text};
}

void CrashReports::markOffered(const CrashReport& report, QSettings& settings) {
    settings.setValue(QString::fromLatin1(offeredSetting), QFileInfo(report.path).fileName());
    settings.sync();
}

void CrashReports::prune(const QString& folder) {
    const QStringList names = reportNames(folder);
    const QDir dir(folder);
    for (qsizetype index = 0; index + kept < names.size(); ++index) {
        QFile::remove(dir.filePath(names[index]));
        QString dump = names[index];
        dump.replace(dump.size() - 4, 4, u".dmp"_s);
        QFile::remove(dir.filePath(dump));
    }
}

}  // namespace velmo::core
