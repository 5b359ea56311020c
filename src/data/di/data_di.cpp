#include "data/di/data_di.h"

#include "data/exception/exception_di.h"

namespace velmo::data {

// Each module registers its rows in this order: exception handling, preferences store, backend
// client, Keycloak, session, sign-in, user provider.
void DataDI::setupPreAuth() {
    ExceptionDI::setupPreAuth();
    // SharedPreferencesDI::setup() comes next; ServerPodDI::setup() follows it once the session
    // store is registered as the StoredSessionReader its key manager waits for.
}

// Streaming connection, desktop notifications, sign-out, the error handler's sign-out reaction
// (ExceptionDI::setupPostAuth<LogOutUseCase>() once the sign-out use case exists), user
// repository, connection data, devices.
void DataDI::setupPostAuth() {}

}  // namespace velmo::data
