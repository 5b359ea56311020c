#include "gallery/gallery_window.h"

#include "ui_kit/components/app_label.h"

#include "core_ui/popup/error_popup_notification.h"
#include "core_ui/popup/popup_notifications_widget.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"
#include "ui_kit/components/app_loader.h"
#include "ui_kit/components/app_text_button.h"
#include "ui_kit/components/bottom_bar.h"
#include "ui_kit/components/page_state.h"
#include "ui_kit/components/service_item.h"
#include "ui_kit/components/service_item_future_content.h"
#include "ui_kit/components/text_with_highlight.h"
#include "ui_kit/components/user_info.h"
#include "ui_kit/header/app_header.h"
#include "ui_kit/menu/menu_wrapper.h"
#include "ui_kit/side_bar/app_side_bar.h"
#include "ui_kit/side_bar/side_bar_controller.h"
#include "ui_kit/table/app_table.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmo::gallery {

using namespace Qt::StringLiterals;
// The gallery shows the kit: its names read as they do inside it.
using namespace velmo::ui_kit;

namespace {

QLabel* text(const QString& value, const theme::TextStyle& style, const QColor& color) {
    auto* label = ui_kit::plainTextLabel(value);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel* sectionTitle(const QString& value) {
    return text(value, theme::styles::textButton, theme::colors().primaryInterface());
}

QLabel* caption(const QString& value) {
    return text(value, theme::styles::body, theme::colors().secondaryInterface());
}

// A captioned cell of the gallery grid.
QWidget* sample(QWidget* content, const QString& label) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(caption(label));
    return box;
}

QWidget* row(const QList<QWidget*>& widgets, int spacing = 32) {
    auto* box = new QWidget();
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto* widget : widgets) {
        layout->addWidget(widget, 0, Qt::AlignBottom);
    }
    layout->addStretch(1);
    return box;
}

class DeviceRow final : public AppTableRowOf<QStringList> {
public:
    using AppTableRowOf::AppTableRowOf;

    QList<QWidget*> build() const override {
        QList<QWidget*> cells;
        auto* icon = ui_kit::plainTextLabel();
        icon->setPixmap(theme::icons::windowsIcon.pixmap(24));
        cells << icon;
        for (const auto& value : data()) {
            cells << text(value, theme::styles::body, theme::colors().primaryInterface());
        }
        return cells;
    }
};

QFuture<std::optional<QString>> readyFuture(const QString& value) {
    QPromise<std::optional<QString>> promise;
    promise.start();
    promise.addResult(std::optional<QString>(value));
    promise.finish();
    return promise.future();
}

QFuture<std::optional<QString>> failedFuture() {
    QPromise<std::optional<QString>> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error("unreachable")));
    promise.finish();
    return promise.future();
}

QFuture<std::optional<QString>> pendingFuture() {
    static QPromise<std::optional<QString>> never;  // stays pending for the whole run
    never.start();
    return never.future();
}

ServiceItemFutureContent<QString>* versionItem(QFuture<std::optional<QString>> future) {
    return new ServiceItemFutureContent<QString>(
        u"Version"_s, std::move(future), [](const QString& value) {
            return text(value, theme::styles::body, theme::colors().link());
        });
}

}  // namespace

GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gallery"));
    setWindowTitle(u"Velmo UI kit"_s);
    setAutoFillBackground(true);
    const auto& colors = theme::colors();

    auto* root = new QWidget();
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _menu = new MenuWrapper(
        [](bool isOpen) {
            auto* anchor = new QWidget();
            auto* line = new QHBoxLayout(anchor);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            line->addWidget(new UserInfo(User{u"Ann Example"_s, u"Product designer"_s, {}}));
            auto* arrow = ui_kit::plainTextLabel();
            arrow->setPixmap(theme::icons::downArrow.pixmap(16).transformed(
                QTransform().rotate(isOpen ? 180 : 0)));
            line->addWidget(arrow);
            return anchor;
        },
        {{u"Start Velmo when I sign in"_s, theme::icons::exit, [] {}, true},
         {u"Sign out"_s, theme::icons::exit, [] {}},
         {u"Quit Velmo"_s, theme::icons::power, [] {}}});
    column->addWidget(new AppHeader(_menu));

    auto* body = new QWidget();
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    bodyRow->addWidget(new AppSideBar({{u"General"_s, theme::icons::general, [] {}},
                                       {u"My devices"_s, theme::icons::myDevices, [] {}}}));
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildContent());
    bodyRow->addWidget(new core_ui::PopupNotificationsWidget(scroll), 1);
    column->addWidget(body, 1);

    auto* count = text(u"3 devices"_s, theme::styles::body, colors.secondaryInterface());
    column->addWidget(new BottomBar(count, new AppTextButton(u"Refresh"_s, [] {})));

    _sideBar = new SideBarControllerWidget(root, 0, true, {}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_sideBar);
}

QWidget* GalleryWindow::buildContent() {
    const auto& colors = theme::colors();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("galleryContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(40, 32, 40, 32);
    column->setSpacing(16);

    column->addWidget(sectionTitle(u"Gesture area"_s));
    auto* resting = new AppTextButton(u"Sign in"_s, [] {});
    auto* hovered = new AppTextButton(u"Sign in"_s, [] {});
    auto* pressed = new AppTextButton(u"Sign in"_s, [] {});
    auto* inert = new ServiceItem(u"Support"_s);
    _hovered << hovered;
    _pressed << pressed;
    column->addWidget(
        row({sample(resting, u"resting"_s), sample(hovered, u"hovered · 0.745"_s),
             sample(pressed, u"pressed · 0.5"_s), sample(inert, u"inert service item"_s)}));

    column->addSpacing(8);
    column->addWidget(sectionTitle(u"Loaders"_s));
    column->addWidget(
        row({sample(new AppLoader(AppLoaderSize::big), u"big · 56"_s),
             sample(new AppLoader(AppLoaderSize::medium), u"medium · 36"_s),
             sample(new AppLoader(AppLoaderSize::small), u"small · 22"_s),
             sample(new AppLoader(AppLoaderSize::extraSmall), u"extra small · 12"_s)}));

    column->addSpacing(8);
    column->addWidget(sectionTitle(u"Service items"_s));
    column->addWidget(row({sample(versionItem(pendingFuture()), u"waiting"_s),
                           sample(versionItem(readyFuture(u"1.0.0 (1)"_s)), u"value"_s),
                           sample(versionItem(failedFuture()), u"failed"_s)}));

    column->addSpacing(8);
    column->addWidget(sectionTitle(u"Text with highlight"_s));
    column->addWidget(new TextWithHighlight(
        u"Welcome to <colored>Velmo</colored>\nyour company's workplace companion"_s,
        theme::styles::welcomeTitle, colors.primaryInterface(), std::nullopt,
        colors.tertiaryInterface()));
    column->addWidget(new TextWithHighlight(
        u"Finish signing in with Google in your browser window.\nDidn't work? "
        u"<a href=\"#try-again\">Try again</a>"_s,
        theme::styles::body, colors.secondaryInterface(), colors.link()));

    column->addSpacing(8);
    column->addWidget(sectionTitle(u"User"_s));
    column->addWidget(row({new UserInfo(User{u"Ann Example"_s, u"Product designer"_s, {}}),
                           new UserInfo(User{u"Bartholomew Featherstonehaugh-Whittingham"_s,
                                             u"Senior infrastructure and workplace engineer"_s,
                                             {}}),
                           new UserInfo(User{u"Chen Li"_s, {}, {}})}));

    column->addSpacing(8);
    column->addWidget(sectionTitle(u"Table"_s));
    auto* table = new AppTable({theme::styles::body,
                                colors.secondaryInterface(),
                                {{u"OS"_s, 54.0},
                                 {u"Name and model"_s, {}},
                                 {u"Serial number"_s, {}},
                                 {u"Added"_s, {}},
                                 {u"Last update"_s, {}}}});
    table->setRows(
        {std::make_shared<DeviceRow>(QStringList{u"ANN-LAPTOP · ThinkPad X1"_s, u"PF3K9Q2L"_s,
                                                 u"03.02.2026"_s, u"15.12.2026"_s}),
         std::make_shared<DeviceRow>(QStringList{u"ANN-DESK · OptiPlex 7010"_s, u"7H2LMN3"_s,
                                                 u"11.06.2025"_s, u"14.12.2026"_s}),
         std::make_shared<DeviceRow>(QStringList{u"ANN-SPARE · Latitude 5440"_s, u"C9XK21B"_s,
                                                 u"20.09.2024"_s, u"01.11.2026"_s})});
    table->setMinimumHeight(table->sizeHint().height());
    column->addWidget(table);

    column->addSpacing(8);
    column->addWidget(sectionTitle(u"Page state"_s));
    auto* state = new PageState(theme::icons::computerError, u"We couldn't load your devices."_s,
                                u"Try again"_s, [] {});
    state->setFixedHeight(280);
    column->addWidget(state);
    column->addStretch(1);
    return content;
}

void GalleryWindow::showInteractionStates() {
    for (auto* widget : std::as_const(_hovered)) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &event);
    }
    for (auto* widget : std::as_const(_pressed)) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
}

QWidget* buildPopupWindow() {
    const auto& colors = theme::colors();
    auto* page = new QWidget();
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(60, 60, 60, 60);
    column->addWidget(text(u"My devices"_s, theme::styles::heading, colors.primaryInterface()));
    column->addWidget(caption(u"The page under the popup layer."_s));
    column->addStretch(1);

    auto* host = new core_ui::PopupNotificationsWidget(page);
    host->setWindowTitle(u"Velmo popups"_s);
    host->stack()->setItemLifetime(std::chrono::hours(1));
    host->showPopup(std::make_shared<core_ui::ErrorPopupNotification>(
        u"popupNotification.title.error"_s, u"errors.noInternet"_s));
    host->showPopup(std::make_shared<core_ui::ErrorPopupNotification>(
        u"popupNotification.title.error"_s, u"errors.unknownException"_s,
        u"Connection closed before the answer was complete"_s));
    host->showPopup(std::make_shared<core_ui::ErrorPopupNotification>(
        u"popupNotification.title.error"_s, u"Device is blocked by your administrator"_s));
    return host;
}

}  // namespace velmo::gallery
