// Builds the dependency scopes: the list of known scopes, AppScopes in the base scope, then the
// pre-authorisation scope (kept for the whole run).
#pragma once

#include "data/local_notification/desktop_notifications.h"

#include <functional>
#include <memory>

namespace velmo::app {

// Makes the desktop notifications the signed-in scope shows through.
using DesktopNotificationsFactory = std::function<std::shared_ptr<data::DesktopNotifications>()>;

// Without a factory, notifications go nowhere (a desktop without a tray).
void initDI(DesktopNotificationsFactory notifications = {});
// Registrations of the pre-authorisation scope, in table order.
void pushPreAuthScope(const DesktopNotificationsFactory& notifications = {});
// Registrations of the authorised scope.
void pushAuthScope();

}  // namespace velmo::app
