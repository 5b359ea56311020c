#include "pages/my_devices/my_devices_screen.h"

#include "core/localization/app_localization.h"
#include "pages/my_devices/widgets/device_table.h"
#include "theme/app_icon.h"
#include "theme/metrics.h"
#include "ui_kit/components/app_loader.h"
#include "ui_kit/components/page_state.h"
#include "ui_kit/components/slim_scroll_bar.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmo::pages {

using namespace Qt::StringLiterals;

namespace {

QWidget* centred(QWidget* content) {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

}  // namespace

MyDevicesScreen::MyDevicesScreen(QWidget* parent, std::shared_ptr<MyDevicesBloc> bloc)
    : QWidget(parent), _bloc(bloc ? std::move(bloc) : MyDevicesBloc::create()) {
    setObjectName(u"myDevicesScreen"_s);
    const auto tr = [](const char* key) { return core::AppLocalization::translate(key); };
    const auto refresh = [this] { onRefresh(); };

    auto* loader = new ui_kit::AppLoader(ui_kit::AppLoaderSize::big);
    loader->setObjectName(u"myDevicesLoader"_s);

    auto* error =
        new ui_kit::PageState(theme::icons::computerError, tr("myDevices.errorPage.description"),
                              tr("myDevices.errorPage.buttonTitle"), refresh);
    error->setObjectName(u"errorPage"_s);

    _list = new QScrollArea();
    _list->setObjectName(u"devicesList"_s);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setFocusPolicy(Qt::NoFocus);  // Tab goes to the page's controls, not to its frame
    _list->setWidgetResizable(true);
    _list->viewport()->setAutoFillBackground(false);
    ui_kit::useSlimScrollBars(*_list);
    auto* body = new QWidget();
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(theme::spacing::xxxl, theme::spacing::xxxl, theme::spacing::xxxl,
                               theme::spacing::xxxl);
    _content = new MyDevicesContent({}, body);
    column->addWidget(_content);
    column->addStretch(1);
    _list->setWidget(body);

    auto* empty =
        new ui_kit::PageState(theme::icons::computer, tr("myDevices.emptyPage.description"),
                              tr("myDevices.emptyPage.buttonTitle"), refresh);
    empty->setObjectName(u"emptyPage"_s);

    // In the order of Shows.
    _views = new QStackedLayout(this);
    _views->setContentsMargins(0, 0, 0, 0);
    _views->addWidget(centred(loader));
    _views->addWidget(error);
    _views->addWidget(_list);
    _views->addWidget(empty);
    _bloc.bind(this, &MyDevicesScreen::render);
}

QWidget* MyDevicesScreen::current() const {
    return _views->currentWidget();
}

void MyDevicesScreen::render(const MyDevicesState& state) {
    if (state.isLoading) {
        showView(Shows::loader);
    } else if (state.hasError) {
        showView(Shows::error);
    } else if (state.devices.isEmpty()) {
        showView(Shows::empty);
    } else {
        _content->setDevices(state.devices, state.thisComputerId);
        showView(Shows::devices);
    }
}

void MyDevicesScreen::showView(Shows shows) {
    _shows = shows;
    _views->setCurrentIndex(static_cast<int>(shows));
}

void MyDevicesScreen::onRefresh() {
    _bloc->refresh();
}

}  // namespace velmo::pages
