#include "data/di/data_di.h"

#include "data/connection/connection_di.h"
#include "data/device/device_di.h"
#include "data/di/data_modules.h"
#include "data/exception/exception_di.h"
#include "data/local_notification/local_notification_di.h"
#include "data/preferences/shared_preferences_di.h"
#include "data/server_pod/server_pod_di.h"
#include "data/web_sockets/web_sockets_di.h"
#include "domain/auth/use_cases/auth_use_cases.h"

namespace velmo::data {

void DataDI::setupPreAuth() {
    ExceptionDI::setupPreAuth();
    SharedPreferencesDI::setup();
    ServerPodDI::setup();
    KeycloakDI::setup();
    SessionDI::setup();
    AuthDI::setupPreAuth();
    UserDI::setupPreAuth();
}

void DataDI::setupPostAuth() {
    WebSocketsDI::setup();
    LocalNotificationDI::setup();
    AuthDI::setupPostAuth();
    ExceptionDI::setupPostAuth<domain::LogOutUseCase>();
    UserDI::setupPostAuth();
    ConnectionDI::setup();
    DeviceDI::setup();
}

}  // namespace velmo::data
