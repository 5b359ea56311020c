// The root view: the router's pages inside the popup layer, above the footer.
#pragma once

#include <QWidget>

#include <functional>

namespace velmo::core {
class AppConfig;
}  // namespace velmo::core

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

    // The program's name, and that it is a development build when `config` is the development
    // deployment.
    [[nodiscard]] static QString titleFor(const core::AppConfig& config);

    // Decides what closing the window does; true when it took care of it (the window went to
    // the tray, or the program is quitting), false to let the window close.
    using CloseHandler = std::function<bool()>;
    void setCloseHandler(CloseHandler handler) { _closeHandler = std::move(handler); }

    [[nodiscard]] core_ui::PopupNotificationsWidget* popupLayer() const { return _popups; }
    [[nodiscard]] core_ui::AppFooterWidget* footer() const { return _footer; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CloseHandler _closeHandler;
    core_ui::PopupNotificationsWidget* _popups = nullptr;
    core_ui::AppFooterWidget* _footer = nullptr;
};

}  // namespace velmo::app
