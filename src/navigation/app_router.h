// The router of the root view: declares the pages and moves between them only by replacing the
// whole page stack. AuthNavigation (goToAuthZone / goToNonAuthZone) switches zones;
// PopupNavigation (showPopup) reaches the popup layer from code without a page.
#pragma once

#include "domain/auth/auth_navigation.h"
#include "navigation/page_stack.h"
#include "navigation/popup_host.h"
#include "navigation/routes.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velmo::navigation {

// Handle of the router's page stack, through which code outside the pages reaches it.
struct NavigatorKey {
    QPointer<PageStack> stack;

    // The current page, or null before the stack exists.
    [[nodiscard]] QWidget* currentContext() const { return stack ? stack->currentPage() : nullptr; }
};

class AppRouter final : public QObject, public domain::AuthNavigation {
    Q_OBJECT

public:
    using PageFactory = std::function<QWidget*()>;

    AppRouter();
    ~AppRouter() override;

    // Pages are built by the application layer; navigation only knows their routes.
    void setPageFactory(Route route, PageFactory factory);

    // Creates the page stack (owned by the caller's widget tree) showing the initial route.
    [[nodiscard]] PageStack* buildNavigator(QWidget* parent = nullptr);
    [[nodiscard]] NavigatorKey navigatorKey() const { return NavigatorKey{_stack}; }

    [[nodiscard]] std::optional<Route> currentRoute() const { return _current; }
    [[nodiscard]] int stackDepth() const { return _stack ? _stack->depth() : 0; }

    // Replaces the whole stack by the single `route`; a page of the same route is replaced by a
    // fresh one.
    void replaceAll(Route route);

    // AuthNavigation
    QCoro::Task<void> goToAuthZone() override;
    QCoro::Task<void> goToNonAuthZone() override;

    // PopupNavigation: shows the notification in the popup layer that hosts the page stack and
    // returns its identifier. Throws std::logic_error when there is no page or no layer.
    QString showPopup(std::shared_ptr<const core_ui::PopupNotification> notification) const;

Q_SIGNALS:
    void routeChanged(velmo::navigation::Route route);

private:
    std::map<Route, PageFactory> _factories;
    QPointer<PageStack> _stack;
    std::optional<Route> _current;
};

}  // namespace velmo::navigation
