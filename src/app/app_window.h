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
    static constexpr QSize minimumWindowSize{1150, 750};

    explicit AppWindow(QWidget* parent = nullptr);

    [[nodiscard]] core_ui::PopupNotificationsWidget* popupLayer() const { return _popups; }
    [[nodiscard]] core_ui::AppFooterWidget* footer() const { return _footer; }

private:
    core_ui::PopupNotificationsWidget* _popups;
    core_ui::AppFooterWidget* _footer;
};

}  // namespace velmo::app
