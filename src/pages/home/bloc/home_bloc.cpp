#include "pages/home/bloc/home_bloc.h"

#include "core/di/service_locator.h"
#include "navigation/app_router.h"

namespace velmo::pages {

HomeBloc::HomeBloc(std::shared_ptr<domain::AuthNavigation> router,
                   const std::shared_ptr<domain::GetCurrentUserUseCase>& getCurrentUser,
                   std::shared_ptr<domain::LogOutUseCase> logOut,
                   std::shared_ptr<domain::ObserveUserUseCase> observeUser)
    : Bloc(HomeState{getCurrentUser->execute(domain::noParams), true, generalTab}),
      _router(std::move(router)),
      _logOut(std::move(logOut)),
      _observeUser(std::move(observeUser)) {
    onSync<ChangeTab>([this](const ChangeTab& event) { emit(state().copyWith({}, event.index)); });
    onSync<MenuExpandedChanged>(
        [this](const MenuExpandedChanged& event) { emit(state().copyWith(event.value)); });
    onSync<UpdateUserData>(
        [this](const UpdateUserData& event) { emit(state().copyWith({}, {}, event.user)); });
    on<LogOut>([this](const LogOut&) { return onLogOut(); });
}

std::shared_ptr<HomeBloc> HomeBloc::create() {
    auto& locator = core::getIt();
    return create(locator.get<navigation::AppRouter>(),
                  locator.get<domain::GetCurrentUserUseCase>(),
                  locator.get<domain::LogOutUseCase>(), locator.get<domain::ObserveUserUseCase>());
}

std::shared_ptr<HomeBloc> HomeBloc::create(
    std::shared_ptr<domain::AuthNavigation> router,
    const std::shared_ptr<domain::GetCurrentUserUseCase>& getCurrentUser,
    std::shared_ptr<domain::LogOutUseCase> logOut,
    std::shared_ptr<domain::ObserveUserUseCase> observeUser) {
    auto bloc = std::make_shared<HomeBloc>(std::move(router), getCurrentUser, std::move(logOut),
                                           std::move(observeUser));
    bloc->subscribeToUser();
    return bloc;
}

void HomeBloc::subscribeToUser() {
    // The stream replays its latest user, so the first one arrives once more right away.
    std::weak_ptr<HomeBloc> weak = std::static_pointer_cast<HomeBloc>(shared_from_this());
    _userSubscription =
        _observeUser->execute(domain::noParams).listen([weak](const domain::User& user) {
            if (auto self = weak.lock()) {
                self->add(UpdateUserData{user});
            }
        });
}

void HomeBloc::close() {
    _userSubscription.cancel();
    Bloc::close();
}

QCoro::Task<void> HomeBloc::onLogOut() {
    auto logOut = _logOut->execute(domain::noParams);
    co_await std::move(logOut);
    auto navigate = _router->goToNonAuthZone();
    co_await std::move(navigate);
}

}  // namespace velmo::pages
