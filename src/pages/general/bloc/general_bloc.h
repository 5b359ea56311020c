// State container of the General page: one new state per value of the connection picture, the
// last address report seen while connected (shown as such when the connection is gone), and
// retrying the connection at once on request.
#pragma once

#include "core/async/subscription.h"
#include "core/bloc/bloc.h"
#include "core/utilities/clock.h"
#include "domain/connection/models/device_connection_data.h"
#include "domain/use_case.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <variant>

namespace velmo::pages {

// The last address report seen while connected, and when it was seen.
struct LastKnownConnection {
    domain::ConnectionData data;
    QDateTime at;

    bool operator==(const LastKnownConnection&) const = default;
};

struct GeneralState {
    // None until the first combined value arrives.
    std::optional<domain::DeviceConnectionData> deviceConnectionData;
    std::optional<LastKnownConnection> lastKnown;

    [[nodiscard]] GeneralState copyWith(domain::DeviceConnectionData data) const {
        return GeneralState{std::move(data), lastKnown};
    }
};

struct UpdateDeviceConnectionData {
    domain::DeviceConnectionData data;
};
struct RetryNow {};

using GeneralEvent = std::variant<UpdateDeviceConnectionData, RetryNow>;

class GeneralBloc final : public core::Bloc<GeneralEvent, GeneralState> {
public:
    using ObserveUseCase = domain::StreamUseCase<domain::DeviceConnectionData>;
    using RetryUseCase = domain::UseCase<void>;

    // Subscribes at once, which starts the streaming connection.
    [[nodiscard]] static std::shared_ptr<GeneralBloc> create(
        std::shared_ptr<ObserveUseCase> useCase, std::shared_ptr<RetryUseCase> retry = {},
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    void close() override;

    // Use create(): the subscription needs the container to be shared already.
    explicit GeneralBloc(
        std::shared_ptr<ObserveUseCase> useCase, std::shared_ptr<RetryUseCase> retry = {},
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    // While counting down to the next attempt: tries the connection at once.
    void retryNow() { add(RetryNow{}); }

private:
    void _subscribe();
    void _onUpdateConnectionData(const UpdateDeviceConnectionData& event);

    std::shared_ptr<ObserveUseCase> _useCase;
    std::shared_ptr<RetryUseCase> _retry;
    std::shared_ptr<const core::Clock> _clock;
    core::Subscription _subscription;
};

}  // namespace velmo::pages
