/*
 * Writes each message as one UTF-8 line to standard error, flushed immediately.
 */
#include "log.h"

#include <cstdio>

namespace velmo::devstack {

void logLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

}  // namespace velmo::devstack
