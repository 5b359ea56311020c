#include "data/connection/connection_di.h"

#include "core/di/service_locator.h"
#include "data/connection/connection_repository_impl.h"
#include "domain/connection/use_cases/observe_connection_data_use_case.h"

namespace velmo::data {

void ConnectionDI::setup() {
    auto& locator = core::getIt();
    locator.registerSingletonWithDependencies<domain::ConnectionRepository,
                                              ServerPodWebSocketProvider>([] {
        return std::make_shared<ConnectionRepositoryImpl>(
            core::getIt().get<ServerPodWebSocketProvider>(),
            core::getIt().get<core::InternetConnectionManager>());
    });
    locator.registerFactory<domain::ObserveConnectionDataUseCase>([] {
        return std::make_shared<domain::ObserveConnectionDataUseCase>(
            core::getIt().get<domain::ConnectionRepository>());
    });
    locator.registerFactory<domain::RetryConnectionUseCase>([] {
        return std::make_shared<domain::RetryConnectionUseCase>(
            core::getIt().get<domain::ConnectionRepository>());
    });
}

}  // namespace velmo::data
