// The program's logging areas. Debug lines of every area are off unless switched on (see
// AppLog::debugRules); information, warnings and errors are always written.
#pragma once

#include <QLoggingCategory>

namespace velmo {

// Start-up, scopes, background work and the program's own lifecycle.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// Backend calls and the plain HTTP core.
Q_DECLARE_LOGGING_CATEGORY(lcRpc)
// The streaming connection.
Q_DECLARE_LOGGING_CATEGORY(lcStream)
// Sign-in, the stored session, renewal and sign-out.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
// The update feed, downloads and installers.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
// The tray, desktop notifications, start at log-in and the single instance.
Q_DECLARE_LOGGING_CATEGORY(lcTray)
// Pages, widgets, fonts and translations.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

}  // namespace velmo
