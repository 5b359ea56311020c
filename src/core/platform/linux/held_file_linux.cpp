#include "core/platform/held_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmo::core {

using namespace Qt::StringLiterals;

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

bool HeldFile::isOpenedBy(qint64 pid) const {
    struct stat held {};
    if (!isOpen() || pid <= 0 || ::fstat(static_cast<int>(_native), &held) != 0) {
        return false;
    }
    const QString descriptors = u"/proc/%1/fd"_s.arg(pid);
    const auto entries =
        QDir(descriptors).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        struct stat open {};
        if (::stat(QFile::encodeName(descriptors + u'/' + entry).constData(), &open) == 0 &&
            open.st_dev == held.st_dev && open.st_ino == held.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace velmo::core
