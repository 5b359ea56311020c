// The window-level popup layer: hosts the page area and shows the popup stack over it (never
// over the footer, which sits outside this widget).
#pragma once

#include "core_ui/popup/popup_notification.h"
#include "navigation/popup_host.h"
#include "popup_stack/popup_notification_stack.h"

#include <QMargins>
#include <QWidget>

namespace velmo::core_ui {

class PopupNotificationsWidget final : public QWidget, public navigation::PopupHost {
    Q_OBJECT

public:
    static constexpr QMargins removeAllButtonPadding{0, 88, 40, 0};

    explicit PopupNotificationsWidget(QWidget* child, QWidget* parent = nullptr);

    // Shows the notification in the stack above `context`; throws std::logic_error when
    // `context` does not lie below a host.
    static QString showPopup(QWidget* context,
                             std::shared_ptr<const PopupNotification> notification);
    QString showPopup(std::shared_ptr<const PopupNotification> notification) override;

    [[nodiscard]] QWidget* child() const { return _stack->child(); }
    [[nodiscard]] popup_stack::PopupNotificationStack<PopupNotification>* stack() const {
        return _stack;
    }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    popup_stack::PopupNotificationStack<PopupNotification>* _stack;
};

}  // namespace velmo::core_ui
