#include "pages/home/home_screen.h"

#include "core/di/service_locator.h"
#include "core/localization/app_localization.h"
#include "core/platform/window/app_controls.h"
#include "core_ui/header/header_item.h"
#include "pages/home/general_tab.h"
#include "pages/my_devices/my_devices_screen.h"
#include "theme/app_icon.h"
#include "ui_kit/accessibility/accessibility.h"
#include "ui_kit/header/app_header.h"
#include "ui_kit/side_bar/app_side_bar.h"
#include "ui_kit/side_bar/side_bar_controller.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmo::pages {

using namespace Qt::StringLiterals;

HomeContent::HomeContent(const std::shared_ptr<HomeBloc>& bloc, QWidget* parent)
    : QWidget(parent), _bloc(bloc) {
    setObjectName(u"homeContent"_s);
    const auto tr = [](const char* key) { return core::AppLocalization::translate(key); };
    const auto& state = bloc->state();

    auto* root = new QWidget();
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _trailing = new QWidget();
    _trailingLayout = new QHBoxLayout(_trailing);
    _trailingLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new ui_kit::AppHeader(_trailing);
    column->addWidget(header);

    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _sideBar = new ui_kit::AppSideBar(
        {{tr("sideBar.general"), theme::icons::general, [this] { onTabChanged(0); }},
         {tr("sideBar.myDevices"), theme::icons::myDevices, [this] { onTabChanged(1); }}});
    // A column along the whole left edge, from the header down to the footer.
    row->addWidget(_sideBar);
    auto* pageArea = new QWidget();
    _pages = new QStackedLayout(pageArea);
    _generalPage = buildGeneralTab(pageArea);
    _pages->addWidget(_generalPage);
    row->addWidget(pageArea, 1);
    column->addWidget(body, 1);
    // Header and side bar cast their shadows over the pages.
    header->raise();
    _sideBar->raise();

    _controller = new ui_kit::SideBarControllerWidget(
        root, state.tabIndex, state.isMenuExpanded,
        [this](bool value) { onMenuExpandedChanged(value); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_controller);
    render(state);
}

void HomeContent::render(const HomeState& state) {
    _controller->setDescription(state.tabIndex, state.isMenuExpanded);
    if (!_shownUser || !(*_shownUser == state.user)) {
        setUser(state.user);
    }
    if (state.tabIndex == _shownTab) {
        return;
    }
    _shownTab = state.tabIndex;
    if (state.tabIndex == HomeBloc::myDevicesTab) {
        // A fresh page each time, so it loads the devices anew.
        if (!_myDevicesPage) {
            _myDevicesPage = new MyDevicesScreen();
            _pages->addWidget(_myDevicesPage);
        }
        _pages->setCurrentWidget(_myDevicesPage);
    } else {
        _pages->setCurrentWidget(_generalPage);
        if (_myDevicesPage) {
            _pages->removeWidget(_myDevicesPage);
            _myDevicesPage->deleteLater();
        }
    }
    // Tab reaches the new page's controls after the side bar's.
    orderTabFocus();
}

void HomeContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The side bar builds its entries when it is first shown, just before this.
    orderTabFocus();
}

void HomeContent::orderTabFocus() {
    ui_kit::accessibility::orderTabFocus(
        {_trailing, _sideBar, _sideBar->toggleButton(), _pages->parentWidget()});
}

QWidget* HomeContent::currentPage() const {
    return _pages->currentWidget();
}

void HomeContent::setUser(const domain::User& user) {
    _shownUser = user;
    if (_headerItem) {
        _headerItem->deleteLater();
    }
    QList<ui_kit::MenuItem> items;
    // The program-wide choices, where the application offers them.
    std::shared_ptr<core::AppControls> controls;
    if (core::getIt().isRegistered<core::AppControls>()) {
        controls = core::getIt().get<core::AppControls>();
        items.append({core::AppLocalization::translate("menuItems.startAtLogin"),
                      theme::icons::exit,
                      [controls] { controls->setStartsAtLogin(!controls->startsAtLogin()); },
                      controls->startsAtLogin()});
    }
    if (controls) {
        items.append({core::AppLocalization::translate("menuItems.copyDiagnostics"),
                      theme::icons::copy, [controls] { controls->copyDiagnostics(); }});
        items.append({core::AppLocalization::translate("menuItems.openLogFolder"),
                      theme::icons::folder, [controls] { controls->openLogFolder(); }});
    }
    items.append({core::AppLocalization::translate("menuItems.logout"), theme::icons::exit,
                  [this] { onLogoutTap(); }});
    if (controls) {
        items.append({core::AppLocalization::translate("menuItems.quit"), theme::icons::power,
                      [controls] { controls->quit(); }});
    }
    _headerItem = new core_ui::HeaderItem(user, items, _trailing);
    _trailingLayout->addWidget(_headerItem);
    orderTabFocus();
}

void HomeContent::onTabChanged(int index) {
    if (auto bloc = _bloc.lock()) {
        bloc->changeTab(index);
    }
}

void HomeContent::onMenuExpandedChanged(bool value) {
    if (auto bloc = _bloc.lock()) {
        bloc->menuExpandedChanged(value);
    }
}

void HomeContent::onLogoutTap() {
    if (auto bloc = _bloc.lock()) {
        bloc->logOut();
    }
}

HomeScreen::HomeScreen(QWidget* parent, std::shared_ptr<HomeBloc> bloc)
    : BlocScreen(bloc ? std::move(bloc) : HomeBloc::create(), parent) {}

}  // namespace velmo::pages
