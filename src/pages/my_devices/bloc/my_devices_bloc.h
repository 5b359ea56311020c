// The My devices page's state: loading, the last loaded devices, whether the last load failed.
#pragma once

#include "core/bloc/bloc.h"
#include "domain/device/use_cases/fetch_devices_use_case.h"

#include <QList>

#include <memory>
#include <optional>
#include <variant>

namespace velmo::navigation {
class AppRouter;
}

namespace velmo::pages {

struct LoadData {};
struct Refresh {};
using MyDevicesEvent = std::variant<LoadData, Refresh>;

struct MyDevicesState {
    bool isLoading = true;
    QList<domain::Device> devices;
    bool hasError = false;

    [[nodiscard]] MyDevicesState copyWith(
        bool loading, const std::optional<QList<domain::Device>>& newDevices = {},
        std::optional<bool> error = {}) const {
        return MyDevicesState{loading, newDevices.value_or(devices), error.value_or(hasError)};
    }
    bool operator==(const MyDevicesState&) const = default;
};

class MyDevicesBloc final : public core::Bloc<MyDevicesEvent, MyDevicesState> {
public:
    MyDevicesBloc(std::shared_ptr<domain::FetchDevicesUseCase> fetchDevicesUseCase,
                  std::shared_ptr<navigation::AppRouter> router);

    // From the locator; the first load is queued at once.
    [[nodiscard]] static std::shared_ptr<MyDevicesBloc> create();
    [[nodiscard]] static std::shared_ptr<MyDevicesBloc> create(
        std::shared_ptr<domain::FetchDevicesUseCase> fetchDevicesUseCase,
        std::shared_ptr<navigation::AppRouter> router);

    // MyDevicesHelper
    void refresh() { add(Refresh{}); }

private:
    QCoro::Task<void> onLoadData();

    std::shared_ptr<domain::FetchDevicesUseCase> _fetchDevicesUseCase;
    std::shared_ptr<navigation::AppRouter> _router;
};

}  // namespace velmo::pages
