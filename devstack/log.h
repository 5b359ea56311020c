// The stand-in's log: one line per request on standard error (standard output carries only the
// ready line). Callers pass method, path and status only: never a token, secret or body.
#pragma once

#include <QString>

namespace velmo::devstack {

void logLine(const QString& line);

}  // namespace velmo::devstack
