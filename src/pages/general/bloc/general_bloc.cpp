#include "pages/general/bloc/general_bloc.h"

namespace velmo::pages {

GeneralBloc::GeneralBloc(std::shared_ptr<ObserveUseCase> useCase)
    : Bloc(GeneralState{}), _useCase(std::move(useCase)) {
    onSync<UpdateDeviceConnectionData>(
        [this](const UpdateDeviceConnectionData& event) { _onUpdateConnectionData(event); });
}

std::shared_ptr<GeneralBloc> GeneralBloc::create(std::shared_ptr<ObserveUseCase> useCase) {
    auto bloc = std::make_shared<GeneralBloc>(std::move(useCase));
    bloc->_subscribe();
    return bloc;
}

void GeneralBloc::_subscribe() {
    const std::weak_ptr<GeneralBloc> weak =
        std::static_pointer_cast<GeneralBloc>(shared_from_this());
    _subscription =
        _useCase->execute(core::noParams).listen([weak](const domain::DeviceConnectionData& data) {
            if (const auto bloc = weak.lock()) {
                bloc->add(UpdateDeviceConnectionData{data});
            }
        });
}

void GeneralBloc::_onUpdateConnectionData(const UpdateDeviceConnectionData& event) {
    emit(state().copyWith(event.data));
}

void GeneralBloc::close() {
    _subscription.cancel();
    Bloc::close();
}

}  // namespace velmo::pages
