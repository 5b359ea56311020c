// The home window: header with the employee's menu, side bar with General and My devices, and
// the chosen page beside it.
#pragma once

#include "core_ui/bloc/bloc_screen.h"
#include "core_ui/header/header_item.h"
#include "pages/home/bloc/home_bloc.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QStackedLayout;

namespace velmo::ui_kit {
class AppHeader;
class AppSideBar;
class SideBarControllerWidget;
}  // namespace velmo::ui_kit

namespace velmo::pages {

class HomeContent final : public QWidget {
    Q_OBJECT

public:
    HomeContent(const std::shared_ptr<HomeBloc>& bloc, QWidget* parent = nullptr);

    void render(const HomeState& state);

    [[nodiscard]] ui_kit::SideBarControllerWidget* sideBarController() const { return _controller; }
    [[nodiscard]] ui_kit::AppSideBar* sideBar() const { return _sideBar; }
    [[nodiscard]] core_ui::HeaderItem* headerItem() const { return _headerItem; }
    // The page beside the side bar.
    [[nodiscard]] QWidget* currentPage() const;
    [[nodiscard]] QWidget* generalPage() const { return _generalPage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Tab goes from the header's user item through the side bar and its toggle to the page.
    void orderTabFocus();
    void onTabChanged(int index);
    void onMenuExpandedChanged(bool value);
    void onLogoutTap();
    void setUser(const domain::User& user);

    std::weak_ptr<HomeBloc> _bloc;
    ui_kit::SideBarControllerWidget* _controller;
    ui_kit::AppSideBar* _sideBar;
    QWidget* _trailing;
    QHBoxLayout* _trailingLayout;
    QPointer<core_ui::HeaderItem> _headerItem;
    std::optional<domain::User> _shownUser;
    QStackedLayout* _pages;
    QWidget* _generalPage;
    QPointer<QWidget> _myDevicesPage;
    int _shownTab = -1;
};

class HomeScreen final : public core_ui::BlocScreen<HomeBloc, HomeContent> {
    Q_OBJECT

public:
    // Takes its bloc from the locator unless one is given (tests).
    explicit HomeScreen(QWidget* parent = nullptr, std::shared_ptr<HomeBloc> bloc = {});
};

}  // namespace velmo::pages
