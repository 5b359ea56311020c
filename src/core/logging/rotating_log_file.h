// The log file, rotated by size: velmo.log is written, velmo.log.1 is the one before it, and so
// on. Every line goes to the operating system as it is written, so a crash loses at most the line
// being written.
#pragma once

#include "core/config/limits.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::core {

struct LogFileLimits {
    // A file is rotated before a line would take it past this size.
    qint64 maxBytes = 1 * limits::MiB;
    // Files kept, the one being written included.
    int files = 5;
};

class RotatingLogFile final {
public:
    using Limits = LogFileLimits;

    static constexpr auto fileName = "velmo.log";

    explicit RotatingLogFile(QString folder, Limits limits = {});

    // Makes the folder and opens the file for appending; the reason when that fails.
    [[nodiscard]] std::optional<QString> open();
    [[nodiscard]] bool isOpen() const { return _file.isOpen(); }

    // Appends `line` (ending in a line feed), rotating first where it would not fit. A failed
    // write (a full disk, a folder gone) closes the file and gives the reason.
    [[nodiscard]] std::optional<QString> write(const QByteArray& line);

    [[nodiscard]] const QString& folder() const { return _folder; }
    // The file being written, then the older ones that exist, newest first.
    [[nodiscard]] QStringList files() const;
    // The path of the file `index` rotations old (0 is the one being written).
    [[nodiscard]] QString pathOf(int index) const;

private:
    [[nodiscard]] std::optional<QString> rotate();

    QString _folder;
    Limits _limits;
    QFile _file;
    qint64 _size = 0;
};

}  // namespace velmo::core
