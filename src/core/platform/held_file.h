// A downloaded installer held open from its check to its start, so that the file that runs is the
// file that was checked. platform_windows.cpp or linux/held_file_linux.cpp answers.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmo::core {

class HeldFile final {
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Opens `path` for reading without following a link. On Windows nobody else may write,
    // rename or delete it while it is held; elsewhere isNamedBy() tells whether it was replaced.
    [[nodiscard]] bool open(const QString& path);
    [[nodiscard]] bool isOpen() const { return _native != closed; }
    void close();

    // The SHA-256 of what is held, read again from its start; nothing when a read fails.
    [[nodiscard]] std::optional<QByteArray> sha256() const;
    // Whether `path` still leads to the held file and not to one swapped in under its name.
    [[nodiscard]] bool isNamedBy(const QString& path) const;
    // Whether the installer started as process `pid` has the held file open too, so that
    // letting go of it no longer lets anyone change what it runs. Windows asks the Restart
    // Manager, which names every other process that has the file open (msiexec may hand the
    // package to its service); Linux looks through the process's descriptors.
    [[nodiscard]] bool isOpenedBy(qint64 pid) const;

private:
    static constexpr std::intptr_t closed = -1;
    std::intptr_t _native = closed;  // a descriptor, or a Windows handle
};

}  // namespace velmo::core
