#include "pages/my_devices/bloc/my_devices_bloc.h"

#include "core/di/service_locator.h"
#include "core_ui/popup/error_popup_notification.h"
#include "navigation/app_router.h"

namespace velmo::pages {

MyDevicesBloc::MyDevicesBloc(std::shared_ptr<domain::FetchDevicesUseCase> fetchDevicesUseCase,
                             std::shared_ptr<navigation::AppRouter> router)
    : Bloc(MyDevicesState{}),
      _fetchDevicesUseCase(std::move(fetchDevicesUseCase)),
      _router(std::move(router)) {
    on<LoadData>([this](const LoadData&) { return onLoadData(); });
    onSync<Refresh>([this](const Refresh&) {
        emit(state().copyWith(true));
        add(LoadData{});
    });
}

std::shared_ptr<MyDevicesBloc> MyDevicesBloc::create() {
    auto& locator = core::getIt();
    return create(locator.get<domain::FetchDevicesUseCase>(), locator.get<navigation::AppRouter>());
}

std::shared_ptr<MyDevicesBloc> MyDevicesBloc::create(
    std::shared_ptr<domain::FetchDevicesUseCase> fetchDevicesUseCase,
    std::shared_ptr<navigation::AppRouter> router) {
    auto bloc = std::make_shared<MyDevicesBloc>(std::move(fetchDevicesUseCase), std::move(router));
    bloc->add(LoadData{});
    return bloc;
}

QCoro::Task<void> MyDevicesBloc::onLoadData() {
    std::shared_ptr<const core_ui::PopupNotification> failure;
    try {
        auto fetch = _fetchDevicesUseCase->execute(core::noParams);
        auto devices = co_await std::move(fetch);
        emit(state().copyWith(false, std::move(devices), false));
        co_return;
    } catch (const std::exception& error) {
        failure = core_ui::ErrorPopupNotification::forFailure(error);
    }
    emit(state().copyWith(false, QList<domain::Device>{}, true));
    // A page that has gone away shows no popup for its late failure.
    if (!isClosed()) {
        _router->showPopup(failure);
    }
}

}  // namespace velmo::pages
