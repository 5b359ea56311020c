// State container of the General page: one new state per value of the connection picture.
#pragma once

#include "core/async/subscription.h"
#include "core/bloc/bloc.h"
#include "core/use_case/use_case.h"
#include "domain/connection/models/device_connection_data.h"

#include <memory>
#include <optional>
#include <variant>

namespace velmo::pages {

struct GeneralState {
    // None until the first combined value arrives.
    std::optional<domain::DeviceConnectionData> deviceConnectionData;

    [[nodiscard]] GeneralState copyWith(domain::DeviceConnectionData data) const {
        return GeneralState{std::move(data)};
    }
};

struct UpdateDeviceConnectionData {
    domain::DeviceConnectionData data;
};

using GeneralEvent = std::variant<UpdateDeviceConnectionData>;

class GeneralBloc final : public core::Bloc<GeneralEvent, GeneralState> {
public:
    using ObserveUseCase = core::StreamUseCase<domain::DeviceConnectionData>;

    // Subscribes at once, which starts the streaming connection.
    [[nodiscard]] static std::shared_ptr<GeneralBloc> create(
        std::shared_ptr<ObserveUseCase> useCase);

    void close() override;

    // Use create(): the subscription needs the container to be shared already.
    explicit GeneralBloc(std::shared_ptr<ObserveUseCase> useCase);

private:
    void _subscribe();
    void _onUpdateConnectionData(const UpdateDeviceConnectionData& event);

    std::shared_ptr<ObserveUseCase> _useCase;
    core::Subscription _subscription;
};

}  // namespace velmo::pages
