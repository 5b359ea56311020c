#include "pages/my_devices/bloc/my_devices_bloc.h"

#include "core/di/service_locator.h"
#include "core/logging/log_categories.h"
#include "core/platform/device_info/device_info_service.h"
#include "core_ui/popup/error_popup_notification.h"
#include "navigation/app_router.h"

#include <QDebug>

#include <algorithm>

namespace velmo::pages {

MyDevicesBloc::MyDevicesBloc(std::shared_ptr<domain::FetchDevicesUseCase> fetchDevicesUseCase,
                             std::shared_ptr<navigation::AppRouter> router,
                             ThisComputer thisComputer)
    : Bloc(MyDevicesState{}),
      _fetchDevicesUseCase(std::move(fetchDevicesUseCase)),
      _router(std::move(router)),
      _thisComputer(std::move(thisComputer)) {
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
    std::shared_ptr<navigation::AppRouter> router, ThisComputer thisComputer) {
    auto bloc = std::make_shared<MyDevicesBloc>(std::move(fetchDevicesUseCase), std::move(router),
                                                std::move(thisComputer));
    bloc->add(LoadData{});
    return bloc;
}

MyDevicesBloc::ThisComputer MyDevicesBloc::defaultThisComputer() {
    return [] { return core::DeviceInfoService::getDeviceInfo(); };
}

QCoro::Task<std::optional<core::DeviceInfo>> MyDevicesBloc::readThisComputer() {
    if (!_thisComputer) {
        co_return std::nullopt;
    }
    try {
        co_return co_await _thisComputer();
    } catch (const std::exception& error) {
        // The list is still worth showing; it just has no row marked as this computer.
        qCWarning(lcUi).noquote() << "My devices cannot tell which one is this computer:"
                                  << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<void> MyDevicesBloc::onLoadData() {
    std::shared_ptr<const core_ui::PopupNotification> failure;
    try {
        auto fetch = _fetchDevicesUseCase->execute(domain::noParams);
        auto devices = co_await std::move(fetch);
        const auto info = co_await readThisComputer();
        std::optional<qint64> thisComputer;
        if (info) {
            const auto found = std::find_if(
                devices.begin(), devices.end(),
                [&](const auto& device) { return domain::isSameComputer(device, *info); });
            if (found != devices.end()) {
                thisComputer = found->id;
                // First in the list; the others keep their order.
                std::rotate(devices.begin(), found, found + 1);
            }
        }
        emit(state().copyWith(false, std::move(devices), false, thisComputer));
        co_return;
    } catch (const std::exception& error) {
        failure = core_ui::ErrorPopupNotification::forFailure(error);
    }
    emit(state().copyWith(false, QList<domain::Device>{}, true, std::optional<qint64>{}));
    // A page that has gone away shows no popup for its late failure.
    if (!isClosed()) {
        _router->showPopup(failure);
    }
}

}  // namespace velmo::pages
