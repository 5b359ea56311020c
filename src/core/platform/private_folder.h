// Folders only this user may enter, for files another user must never swap or read (downloaded
// installers, the single-instance socket), and their cleaning without following a link.
#pragma once

#include <QString>

#include <chrono>

namespace velmo::core {

class PrivateFolder final {
public:
    // Makes `path` (and its missing parents) a folder that only this user can enter: created
    // 0700, then checked to be a real folder, not a link, and owned by this user; group and
    // others lose any access they had. False with `error` set when it is not such a folder.
    [[nodiscard]] static bool ensure(const QString& path, QString* error);

    // Removes, with everything in them, the folders directly in `root` whose names start with
    // `prefix`, that this user owns and that nobody changed since `cutoff`. Links are never
    // followed nor removed, and another user's folder is left alone. Returns how many went.
    static int removeOld(const QString& root, const QString& prefix,
                         std::chrono::system_clock::time_point cutoff);
};

}  // namespace velmo::core
