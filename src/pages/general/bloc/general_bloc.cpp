#include "pages/general/bloc/general_bloc.h"

namespace velmo::pages {

GeneralBloc::GeneralBloc(std::shared_ptr<ObserveUseCase> useCase,
                         std::shared_ptr<RetryUseCase> retry,
                         std::shared_ptr<const core::Clock> clock)
    : Bloc(GeneralState{}),
      _useCase(std::move(useCase)),
      _retry(std::move(retry)),
      _clock(std::move(clock)) {
    onSync<UpdateDeviceConnectionData>(
        [this](const UpdateDeviceConnectionData& event) { _onUpdateConnectionData(event); });
    onSync<RetryNow>([this](const RetryNow&) {
        if (_retry && state().deviceConnectionData && state().deviceConnectionData->canRetryNow()) {
            _retry->execute(domain::noParams);
        }
    });
}

std::shared_ptr<GeneralBloc> GeneralBloc::create(std::shared_ptr<ObserveUseCase> useCase,
                                                 std::shared_ptr<RetryUseCase> retry,
                                                 std::shared_ptr<const core::Clock> clock) {
    auto bloc =
        std::make_shared<GeneralBloc>(std::move(useCase), std::move(retry), std::move(clock));
    bloc->_subscribe();
    return bloc;
}

void GeneralBloc::_subscribe() {
    const std::weak_ptr<GeneralBloc> weak =
        std::static_pointer_cast<GeneralBloc>(shared_from_this());
    _subscription = _useCase->execute(domain::noParams)
                        .listen([weak](const domain::DeviceConnectionData& data) {
                            if (const auto bloc = weak.lock()) {
                                bloc->add(UpdateDeviceConnectionData{data});
                            }
                        });
}

void GeneralBloc::_onUpdateConnectionData(const UpdateDeviceConnectionData& event) {
    GeneralState next = state().copyWith(event.data);
    if (event.data.connectionData) {
        const auto sinceEpoch =
            std::chrono::duration_cast<std::chrono::milliseconds>(_clock->now().time_since_epoch());
        next.lastKnown = LastKnownConnection{*event.data.connectionData,
                                             QDateTime::fromMSecsSinceEpoch(sinceEpoch.count())};
    }
    emit(next);
}

void GeneralBloc::close() {
    _subscription.cancel();
    Bloc::close();
}

}  // namespace velmo::pages
