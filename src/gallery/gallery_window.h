// The gallery's windows: the UI kit's components in their states, and the popup layer.
#pragma once

#include <QWidget>

namespace velmo::ui_kit {
class MenuWrapper;
class SideBarControllerWidget;
}  // namespace velmo::ui_kit

namespace velmo::gallery {

class GalleryWindow final : public QWidget {
    Q_OBJECT

public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    // Puts the sample controls in their hovered and pressed looks.
    void showInteractionStates();
    [[nodiscard]] ui_kit::MenuWrapper* menu() const { return _menu; }
    [[nodiscard]] ui_kit::SideBarControllerWidget* sideBar() const { return _sideBar; }

private:
    QWidget* buildContent();

    ui_kit::MenuWrapper* _menu = nullptr;
    ui_kit::SideBarControllerWidget* _sideBar = nullptr;
    QList<QWidget*> _hovered;
    QList<QWidget*> _pressed;
};

// A page under the popup layer with three error popups.
[[nodiscard]] QWidget* buildPopupWindow();

}  // namespace velmo::gallery
