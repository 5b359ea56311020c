#include "core/logging/app_log.h"

#include "core/crash/crash_handler.h"
#include "core/logging/log_redaction.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>
#include <mutex>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

struct LogState {
    std::mutex mutex;
    std::unique_ptr<RotatingLogFile> file;
    QString folder;
    bool toStandardError = true;
    bool installed = false;
};

LogState& state() {
    // Never destroyed: Qt may log while static objects go away.
    static auto* log = new LogState;
    return *log;
}

thread_local bool t_inHandler = false;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (t_inHandler) {
        return;  // something the handler itself logged
    }
    t_inHandler = true;
    // Hidden before it is cut: a cut through a secret would leave its start unrecognised. The
    // first cut only bounds the work, far enough past the second that no secret spans both.
    constexpr qsizetype longestSecret = 8 * 1024;
    const QString text = redactForLog(message.left(AppLog::longestMessage + longestSecret))
                             .left(AppLog::longestMessage);
    const QByteArray line =
        AppLog::formatLine(QDateTime::currentDateTimeUtc(), type, context.category, text);
    auto& log = state();
    {
        const std::lock_guard lock(log.mutex);
        if (log.file && log.file->isOpen()) {
            if (const auto error = log.file->write(line)) {
                std::fprintf(stderr, "Velmo: logging goes on without a file: %s\n",
                             qUtf8Printable(*error));
            }
        }
        if (log.toStandardError || !log.file || !log.file->isOpen()) {
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
            std::fflush(stderr);
        }
    }
    if (type == QtFatalMsg) {
        crash::noteFatalMessage(text.left(900).toUtf8().constData());
    }
    t_inHandler = false;
}

const char* levelName(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "DEBUG";
        case QtInfoMsg:
            return "INFO ";
        case QtWarningMsg:
            return "WARN ";
        case QtCriticalMsg:
            return "ERROR";
        case QtFatalMsg:
            return "FATAL";
    }
    return "?    ";
}

// The last `count` lines of `path`, read from its end only.
QStringList tailOf(const QString& path, int count) {
    QFile file(path);
    if (count <= 0 || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Lines are short; this holds far more than any count asked for.
    const qint64 window = std::min<qint64>(file.size(), 256 * 1024);
    file.seek(file.size() - window);
    QStringList lines = QString::fromUtf8(file.read(window)).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (window < file.size() && !lines.isEmpty()) {
        lines.removeFirst();  // cut in the middle
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

}  // namespace

bool AppLog::install(const Options& options) {
    auto file = std::make_unique<RotatingLogFile>(options.folder, options.limits);
    const auto error = file->open();
    auto& log = state();
    {
        const std::lock_guard lock(log.mutex);
        log.folder = options.folder;
        log.file = error ? nullptr : std::move(file);
        log.toStandardError = options.toStandardError;
        log.installed = true;
    }
    if (error) {
        std::fprintf(stderr, "Velmo: logging goes on without a file: %s\n", qUtf8Printable(*error));
    }
    qInstallMessageHandler(handleMessage);
    return !error;
}

bool AppLog::install() {
    return install(Options{});
}

void AppLog::uninstall() {
    qInstallMessageHandler(nullptr);
    auto& log = state();
    const std::lock_guard lock(log.mutex);
    log.file.reset();
    log.installed = false;
}

bool AppLog::isWritingFile() {
    auto& log = state();
    const std::lock_guard lock(log.mutex);
    return log.file && log.file->isOpen();
}

QString AppLog::folder() {
    auto& log = state();
    const std::lock_guard lock(log.mutex);
    return log.installed ? log.folder : logFolder();
}

QStringList AppLog::recentLines(int count) {
    QStringList paths;
    {
        auto& log = state();
        const std::lock_guard lock(log.mutex);
        paths = log.file ? log.file->files() : RotatingLogFile(log.folder).files();
    }
    QStringList lines;
    for (const auto& path : paths) {
        if (lines.size() >= count) {
            break;
        }
        lines = tailOf(path, count - static_cast<int>(lines.size())) + lines;
    }
    return lines;
}

QByteArray AppLog::formatLine(const QDateTime& utc, QtMsgType type, const char* category,
                              const QString& message) {
    QString text = message;
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    while (text.endsWith(u'\n')) {
        text.chop(1);
    }
    text.replace(u'\n', u"\n    "_s);
    const QByteArray name = category != nullptr && *category != '\0' ? category : "default";
    return utc.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s).toLatin1() + ' ' + levelName(type) +
           ' ' + name + ": " + text.toUtf8() + '\n';
}

QString AppLog::debugRules(const QString& switchValue) {
    QStringList rules{u"velmo.*.debug=false"_s};
    for (QString area : switchValue.split(u',', Qt::SkipEmptyParts)) {
        area = area.trimmed().toLower();
        if (area == u"all"_s || area == u"*"_s || area == u"1"_s || area == u"true"_s) {
            rules << u"velmo.*.debug=true"_s;
        } else if (!area.isEmpty() && std::all_of(area.begin(), area.end(), [](QChar c) {
                       return c.isLetterOrNumber() || c == u'_';
                   })) {
            rules << u"velmo.%1.debug=true"_s.arg(area);
        }
    }
    return rules.join(u'\n');
}

void AppLog::applyDebugSwitch(const QString& settingValue) {
    const QString environment = qEnvironmentVariable(debugVariable);
    QLoggingCategory::setFilterRules(debugRules(settingValue + u',' + environment));
}

}  // namespace velmo::core
