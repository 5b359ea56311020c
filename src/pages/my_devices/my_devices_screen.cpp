#include "pages/my_devices/my_devices_screen.h"

#include "core/localization/app_localization.h"
#include "pages/my_devices/widgets/device_table.h"
#include "theme/app_icon.h"
#include "ui_kit/components/app_loader.h"
#include "ui_kit/components/page_state.h"

#include <QScrollArea>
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
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _bloc.bind(this, &MyDevicesScreen::render);
}

void MyDevicesScreen::render(const MyDevicesState& state) {
    const auto tr = [](const char* key) { return core::AppLocalization::translate(key); };
    if (state.isLoading) {
        if (_shows != Shows::loader || !_current) {
            auto* loader = new ui_kit::AppLoader(ui_kit::AppLoaderSize::big);
            loader->setObjectName(u"myDevicesLoader"_s);
            showPage(Shows::loader, centred(loader));
        }
        return;
    }
    const auto refresh = [self = QPointer<MyDevicesScreen>(this)] {
        if (self) {
            self->onRefresh();
        }
    };
    if (state.hasError) {
        auto* page = new ui_kit::PageState(theme::icons::computerError,
                                           tr("myDevices.errorPage.description"),
                                           tr("myDevices.errorPage.buttonTitle"), refresh);
        page->setObjectName(u"errorPage"_s);
        showPage(Shows::error, page);
    } else if (!state.devices.isEmpty()) {
        auto* scroll = new QScrollArea();
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto* body = new QWidget();
        body->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(32, 32, 32, 32);
        column->addWidget(new MyDevicesContent(state.devices, body));
        column->addStretch(1);
        scroll->setWidget(body);
        showPage(Shows::devices, scroll);
    } else {
        auto* page =
            new ui_kit::PageState(theme::icons::computer, tr("myDevices.emptyPage.description"),
                                  tr("myDevices.emptyPage.buttonTitle"), refresh);
        page->setObjectName(u"emptyPage"_s);
        showPage(Shows::empty, page);
    }
}

void MyDevicesScreen::showPage(Shows shows, QWidget* page) {
    if (_current) {
        _current->hide();
        _current->deleteLater();
    }
    _shows = shows;
    _current = page;
    _layout->addWidget(page);
}

void MyDevicesScreen::onRefresh() {
    _bloc->refresh();
}

}  // namespace velmo::pages
