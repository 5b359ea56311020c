#include "data/di/data_di.h"

namespace velmo::data {

// Each module registers its rows in this order: exception handling, preferences store, backend
// client, Keycloak, session, sign-in, user provider.
void DataDI::setupPreAuth() {}

// Streaming connection, desktop notifications, sign-out, the error handler's sign-out reaction,
// user repository, connection data, devices.
void DataDI::setupPostAuth() {}

}  // namespace velmo::data
