// The window-level popup layer, as seen from navigation: found by walking up from the current
// page, so popups always land in the layer that hosts the page stack.
#pragma once

#include <QString>

#include <memory>

namespace velmo::core_ui {
class PopupNotification;
}

namespace velmo::navigation {

class PopupHost {
public:
    virtual ~PopupHost() = default;
    // Shows the notification and returns its identifier.
    virtual QString showPopup(std::shared_ptr<const core_ui::PopupNotification> notification) = 0;
};

}  // namespace velmo::navigation
