// The root view: the router's pages inside the popup layer, above the footer.
#pragma once

#include <QWidget>

namespace velmo::core_ui {
class AppFooterWidget;
class PopupNotificationsWidget;
}  // namespace velmo::core_ui

namespace velmo::app {

class AppWindow final : public QWidget {
    Q_OBJECT

public:
    // An empty window: the start-up sequence sizes it before the services exist.
    explicit AppWindow(QWidget* parent = nullptr);

    // The router's pages inside the popup layer, above the footer. Needs the pre-authorisation
    // scope.
    void buildRootView();

    [[nodiscard]] core_ui::PopupNotificationsWidget* popupLayer() const { return _popups; }
    [[nodiscard]] core_ui::AppFooterWidget* footer() const { return _footer; }

private:
    core_ui::PopupNotificationsWidget* _popups = nullptr;
    core_ui::AppFooterWidget* _footer = nullptr;
};

}  // namespace velmo::app
