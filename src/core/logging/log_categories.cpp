#include "core/logging/log_categories.h"

namespace velmo {

Q_LOGGING_CATEGORY(lcApp, "velmo.app")
Q_LOGGING_CATEGORY(lcRpc, "velmo.rpc")
Q_LOGGING_CATEGORY(lcStream, "velmo.stream")
Q_LOGGING_CATEGORY(lcAuth, "velmo.auth")
Q_LOGGING_CATEGORY(lcUpdate, "velmo.update")
Q_LOGGING_CATEGORY(lcTray, "velmo.tray")
Q_LOGGING_CATEGORY(lcUi, "velmo.ui")

}  // namespace velmo
