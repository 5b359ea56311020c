// The private folders on POSIX systems, worked through descriptors so that no name is followed.
#include "core/platform/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

class Fd final {
public:
    explicit Fd(int fd = -1) : _fd(fd) {}
    ~Fd() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return _fd; }

private:
    int _fd;
};

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in the folder open as `fd` (which stays open).
std::vector<std::string> namesIn(int fd) {
    std::vector<std::string> names;
    const int copy = ::dup(fd);
    if (copy < 0) {
        return names;
    }
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// Empties the folder open as `fd`: links and files are unlinked, folders emptied through their
// own descriptor and then removed. A name swapped for a link meanwhile is unlinked, not followed.
bool emptyFolder(int fd, int depth) {
    if (depth > 64) {
        return false;
    }
    bool complete = true;
    for (const std::string& name : namesIn(fd)) {
        struct stat entry {};
        if (::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            complete = false;
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            const Fd child(::openat(fd, name.c_str(), folderFlags));
            if (child.get() < 0 || !emptyFolder(child.get(), depth + 1) ||
                ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
                complete = false;
            }
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            complete = false;
        }
    }
    return complete;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

bool PrivateFolder::ensure(const QString& path, QString* error) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(absolute).path())) {
        *error = u"the folder above it cannot be made"_s;
        return false;
    }
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = systemError();
        return false;
    }
    const Fd fd(::open(native.constData(), folderFlags));
    if (fd.get() < 0) {
        *error =
            errno == ELOOP || errno == ENOTDIR ? u"it is a link or not a folder"_s : systemError();
        return false;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        *error = systemError();
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *error = u"it belongs to another user"_s;
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
        *error = systemError();
        return false;
    }
    return true;
}

int PrivateFolder::removeOld(const QString& root, const QString& prefix,
                             std::chrono::system_clock::time_point cutoff) {
    const Fd rootFd(::open(QFile::encodeName(root).constData(), folderFlags));
    struct stat rootInfo {};
    if (rootFd.get() < 0 || ::fstat(rootFd.get(), &rootInfo) != 0 ||
        rootInfo.st_uid != ::geteuid()) {
        return 0;
    }
    const std::string wanted = QFile::encodeName(prefix).toStdString();
    const std::time_t changedBefore = std::chrono::system_clock::to_time_t(cutoff);
    int removed = 0;
    for (const std::string& name : namesIn(rootFd.get())) {
        if (name.rfind(wanted, 0) != 0) {
            continue;
        }
        // Opened without following, then judged by what was opened, not by the name.
        const Fd folder(::openat(rootFd.get(), name.c_str(), folderFlags));
        struct stat info {};
        if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid() ||
            info.st_mtime >= changedBefore) {
            continue;
        }
        if (emptyFolder(folder.get(), 0) &&
            ::unlinkat(rootFd.get(), name.c_str(), AT_REMOVEDIR) == 0) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace velmo::core
