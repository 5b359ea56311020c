#include "core/platform/held_file.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmo::core {

HeldFile::~HeldFile() {
    close();
}

bool HeldFile::open(const QString& path) {
    close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    _native = fd;
    return true;
}

void HeldFile::close() {
    if (isOpen()) {
        ::close(static_cast<int>(_native));
        _native = closed;
    }
}

std::optional<QByteArray> HeldFile::sha256() const {
    if (!isOpen()) {
        return std::nullopt;
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    off_t offset = 0;
    while (true) {
        const ssize_t read = ::pread(static_cast<int>(_native), chunk.data(), chunk.size(), offset);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            return digest.result();
        }
        digest.addData(QByteArrayView(chunk.constData(), read));
        offset += read;
    }
}

bool HeldFile::isNamedBy(const QString& path) const {
    struct stat held {};
    struct stat named {};
    return isOpen() && ::fstat(static_cast<int>(_native), &held) == 0 &&
           ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace velmo::core
