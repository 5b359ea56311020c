#include "navigation/app_router.h"

#include <stdexcept>

namespace velmo::navigation {

AppRouter::AppRouter() = default;
AppRouter::~AppRouter() = default;

void AppRouter::setPageFactory(Route route, PageFactory factory) {
    _factories[route] = std::move(factory);
}

PageStack* AppRouter::buildNavigator(QWidget* parent) {
    auto* stack = new PageStack(parent);
    _stack = stack;
    replaceAll(initialRoute());
    return stack;
}

void AppRouter::replaceAll(Route route) {
    if (!_stack) {
        return;
    }
    const auto factory = _factories.find(route);
    QWidget* page = factory != _factories.end() && factory->second ? factory->second() : nullptr;
    if (!page) {
        // A route without a page is a wiring mistake; show an empty page rather than nothing.
        page = new QWidget();
    }
    page->setObjectName(QString::fromLatin1(routeInfo(route).name));
    _stack->replace(page);
    _current = route;
    Q_EMIT routeChanged(route);
}

QCoro::Task<void> AppRouter::goToAuthZone() {
    replaceAll(Route::home);
    co_return;
}

QCoro::Task<void> AppRouter::goToNonAuthZone() {
    replaceAll(Route::signIn);
    co_return;
}

QString AppRouter::showPopup(std::shared_ptr<const core_ui::PopupNotification> notification) const {
    QWidget* context = navigatorKey().currentContext();
    if (!context) {
        throw std::logic_error("showPopup: the page stack has no current page");
    }
    for (QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* host = dynamic_cast<PopupHost*>(widget)) {
            return host->showPopup(std::move(notification));
        }
    }
    throw std::logic_error("showPopup: no popup layer above the page stack");
}

}  // namespace velmo::navigation
