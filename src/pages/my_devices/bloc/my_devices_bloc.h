// The My devices page's state: loading, the last loaded devices (this computer first), which of
// them is this computer, whether the last load failed.
#pragma once

#include "core/bloc/bloc.h"
#include "domain/device/use_cases/fetch_devices_use_case.h"

#include <QList>

#include <functional>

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
    // The id of the device that is this computer, when the list has it.
    std::optional<qint64> thisComputerId;

    [[nodiscard]] MyDevicesState copyWith(
        bool loading, const std::optional<QList<domain::Device>>& newDevices = {},
        std::optional<bool> error = {},
        std::optional<std::optional<qint64>> thisComputer = {}) const {
        return MyDevicesState{loading, newDevices.value_or(devices), error.value_or(hasError),
                              thisComputer.value_or(thisComputerId)};
    }
    bool operator==(const MyDevicesState&) const = default;
};

class MyDevicesBloc final : public core::Bloc<MyDevicesEvent, MyDevicesState> {
public:
    // What this computer reports about itself; may throw, and then no row is this computer.
    using ThisComputer = std::function<QCoro::Task<core::DeviceInfo>()>;

    MyDevicesBloc(std::shared_ptr<domain::FetchDevicesUseCase> fetchDevicesUseCase,
                  std::shared_ptr<navigation::AppRouter> router,
                  ThisComputer thisComputer = defaultThisComputer());

    // From the locator; the first load is queued at once.
    [[nodiscard]] static std::shared_ptr<MyDevicesBloc> create();
    [[nodiscard]] static std::shared_ptr<MyDevicesBloc> create(
        std::shared_ptr<domain::FetchDevicesUseCase> fetchDevicesUseCase,
        std::shared_ptr<navigation::AppRouter> router,
        ThisComputer thisComputer = defaultThisComputer());

    // The hardware this program gathered at start.
    [[nodiscard]] static ThisComputer defaultThisComputer();

    // MyDevicesHelper
    void refresh() { add(Refresh{}); }

private:
    QCoro::Task<void> onLoadData();
    QCoro::Task<std::optional<core::DeviceInfo>> readThisComputer();

    std::shared_ptr<domain::FetchDevicesUseCase> _fetchDevicesUseCase;
    std::shared_ptr<navigation::AppRouter> _router;
    ThisComputer _thisComputer;
};

}  // namespace velmo::pages
