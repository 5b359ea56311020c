// Outside text (from a server, a feed, a stored entry) quoted in a log line: its secrets hidden,
// cut short, with every control character replaced, so that it can neither flood the log nor
// forge a line of its own.
#pragma once

#include "core/config/limits.h"

#include <QString>
#include <QStringView>

namespace velmo::core {

[[nodiscard]] QString logSafe(QStringView text, qsizetype limit = limits::loggedText);

}  // namespace velmo::core
