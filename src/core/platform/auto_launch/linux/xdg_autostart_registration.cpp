#include "core/platform/auto_launch/linux/xdg_autostart_registration.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

// Escapes of a desktop entry's string values.
QString escapeString(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
            case u'\\':
                escaped += u"\\\\"_s;
                break;
            case u'\n':
                escaped += u"\\n"_s;
                break;
            case u'\t':
                escaped += u"\\t"_s;
                break;
            case u'\r':
                escaped += u"\\r"_s;
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool hasControlCharacter(const QString& value) {
    return std::any_of(value.begin(), value.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(QString(u"Autostart entry: "_s + reason).toStdString());
}

}  // namespace

XdgAutostartRegistration::XdgAutostartRegistration(QString autostartFolder)
    : _folder(std::move(autostartFolder)) {}

QString XdgAutostartRegistration::defaultAutostartFolder() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome)) {
        return QDir(configHome).filePath(u"autostart"_s);
    }
    return QDir::home().filePath(u".config/autostart"_s);
}

QString XdgAutostartRegistration::execValue(const QString& executablePath,
                                            const QStringList& arguments) {
    QStringList words;
    for (const QString& word : QStringList{executablePath} + arguments) {
        // Quoted argument: ", `, $ and \ take a backslash; % is a field code unless doubled.
        QString quoted = u"\""_s;
        for (const QChar c : word) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                quoted += u'\\';
            }
            quoted += c;
            if (c == u'%') {
                quoted += u'%';
            }
        }
        quoted += u'"';
        words << quoted;
    }
    // The Exec value is a string value too, so its backslashes are escaped once more.
    return escapeString(words.join(u' '));
}

QByteArray XdgAutostartRegistration::entry(const QString& appName, const QString& executablePath,
                                           const QStringList& arguments) {
    const QString text =
        u"[Desktop Entry]\n"
        u"Type=Application\n"
        u"Name="_s +
        escapeString(appName) + u"\nExec="_s + execValue(executablePath, arguments) +
        u"\nTerminal=false\n"
        u"X-GNOME-Autostart-enabled=true\n"_s;
    return text.toUtf8();
}

QString XdgAutostartRegistration::entryPath(const QString& appName) const {
    if (appName.isEmpty() || appName.startsWith(u'.') || appName.contains(u'/') ||
        hasControlCharacter(appName)) {
        throw std::invalid_argument("Autostart entry: the application name is not a file name");
    }
    return QDir(_folder).filePath(appName + u".desktop"_s);
}

QCoro::Task<void> XdgAutostartRegistration::enable(const QString& appName,
                                                   const QString& executablePath,
                                                   const QStringList& arguments) {
    const QString path = entryPath(appName);
    if (!QDir::isAbsolutePath(executablePath) || hasControlCharacter(executablePath) ||
        std::any_of(arguments.begin(), arguments.end(), hasControlCharacter)) {
        throw std::invalid_argument("Autostart entry: the executable path is not usable");
    }

    const QByteArray content = entry(appName, executablePath, arguments);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) {
        co_return;
    }
    existing.close();

    if (!QDir().mkpath(_folder)) {
        fail(u"cannot create the folder "_s + _folder);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        fail(u"cannot write "_s + path + u": "_s + file.errorString());
    }
}

QCoro::Task<void> XdgAutostartRegistration::disable(const QString& appName) {
    const QString path = entryPath(appName);
    QFile entry(path);
    if (entry.exists() && !entry.remove()) {
        fail(u"cannot remove "_s + path + u": "_s + entry.errorString());
    }
    co_return;
}

}  // namespace velmo::core
