// The home window's state: the chosen page, whether the side bar is expanded, the employee.
#pragma once

#include "core/async/subscription.h"
#include "core/bloc/bloc.h"
#include "domain/auth/auth_navigation.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "domain/user/use_cases/user_use_cases.h"

#include <memory>
#include <variant>

namespace velmo::pages {

struct ChangeTab {
    int index = 0;
};
struct MenuExpandedChanged {
    bool value = true;
};
struct UpdateUserData {
    domain::User user;
};
struct LogOut {};
using HomeEvent = std::variant<ChangeTab, MenuExpandedChanged, UpdateUserData, LogOut>;

// No value equality: every emitted state rebuilds the page.
struct HomeState {
    domain::User user;
    bool isMenuExpanded = true;
    int tabIndex = 0;

    [[nodiscard]] HomeState copyWith(std::optional<bool> menuExpanded,
                                     std::optional<int> index = {},
                                     const std::optional<domain::User>& newUser = {}) const {
        return HomeState{newUser.value_or(user), menuExpanded.value_or(isMenuExpanded),
                         index.value_or(tabIndex)};
    }
};

class HomeBloc final : public core::Bloc<HomeEvent, HomeState> {
public:
    static constexpr int generalTab = 0;
    static constexpr int myDevicesTab = 1;

    HomeBloc(std::shared_ptr<domain::AuthNavigation> router,
             const std::shared_ptr<domain::GetCurrentUserUseCase>& getCurrentUser,
             std::shared_ptr<domain::LogOutUseCase> logOut,
             std::shared_ptr<domain::ObserveUserUseCase> observeUser);

    // From the locator, subscribed to the user.
    [[nodiscard]] static std::shared_ptr<HomeBloc> create();
    [[nodiscard]] static std::shared_ptr<HomeBloc> create(
        std::shared_ptr<domain::AuthNavigation> router,
        const std::shared_ptr<domain::GetCurrentUserUseCase>& getCurrentUser,
        std::shared_ptr<domain::LogOutUseCase> logOut,
        std::shared_ptr<domain::ObserveUserUseCase> observeUser);

    void close() override;

    // HomeHelper
    void changeTab(int index) { add(ChangeTab{index}); }
    void menuExpandedChanged(bool value) { add(MenuExpandedChanged{value}); }
    void logOut() { add(LogOut{}); }

private:
    void subscribeToUser();
    QCoro::Task<void> onLogOut();

    std::shared_ptr<domain::AuthNavigation> _router;
    std::shared_ptr<domain::LogOutUseCase> _logOut;
    std::shared_ptr<domain::ObserveUserUseCase> _observeUser;
    core::Subscription _userSubscription;
};

}  // namespace velmo::pages
