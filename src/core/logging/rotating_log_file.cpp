#include "core/logging/rotating_log_file.h"

#include "core/platform/platform_files.h"

#include <QDir>
#include <QFileInfo>

namespace velmo::core {

using namespace Qt::StringLiterals;

RotatingLogFile::RotatingLogFile(QString folder, Limits limits)
    : _folder(std::move(folder)), _limits(limits) {
    _limits.files = std::max(_limits.files, 1);
}

QString RotatingLogFile::pathOf(int index) const {
    const QString name = QString::fromLatin1(fileName);
    return QDir(_folder).filePath(index == 0 ? name : name + u'.' + QString::number(index));
}

QStringList RotatingLogFile::files() const {
    QStringList paths;
    for (int index = 0; index < _limits.files; ++index) {
        if (QFileInfo::exists(pathOf(index))) {
            paths << pathOf(index);
        }
    }
    return paths;
}

std::optional<QString> RotatingLogFile::open() {
    // The log names hosts, devices and the employee's account: for this user's eyes only.
    QString error;
    if (!ensureUserFolder(_folder, &error)) {
        return u"cannot make the folder %1 private: %2"_s.arg(QDir::toNativeSeparators(_folder),
                                                              error);
    }
    _file.close();
    _file.setFileName(pathOf(0));
    // Unbuffered: each line is one write to the operating system.
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return u"cannot write %1: %2"_s.arg(QDir::toNativeSeparators(_file.fileName()),
                                            _file.errorString());
    }
    _size = _file.size();
    return std::nullopt;
}

std::optional<QString> RotatingLogFile::rotate() {
    _file.close();
    QFile::remove(pathOf(_limits.files - 1));
    for (int index = _limits.files - 2; index >= 0; --index) {
        if (QFileInfo::exists(pathOf(index))) {
            QFile::rename(pathOf(index), pathOf(index + 1));
        }
    }
    if (_limits.files == 1) {
        QFile::remove(pathOf(0));
    }
    return open();
}

std::optional<QString> RotatingLogFile::write(const QByteArray& line) {
    if (!_file.isOpen()) {
        return u"the log file is not open"_s;
    }
    if (_size > 0 && _size + line.size() > _limits.maxBytes) {
        if (auto error = rotate()) {
            return error;
        }
    }
    const qint64 written = _file.write(line);
    if (written != line.size()) {
        const QString reason = u"cannot write %1: %2"_s.arg(
            QDir::toNativeSeparators(_file.fileName()), _file.errorString());
        _file.close();
        return reason;
    }
    _size += written;
    return std::nullopt;
}

}  // namespace velmo::core
