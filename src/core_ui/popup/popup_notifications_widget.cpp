#include "core_ui/popup/popup_notifications_widget.h"

#include "core_ui/popup/popup_notification_widget.h"
#include "core_ui/popup/remove_all_popups_button.h"

#include <QResizeEvent>

namespace velmo::core_ui {

PopupNotificationsWidget::PopupNotificationsWidget(QWidget* child, QWidget* parent)
    : QWidget(parent),
      _stack(new popup_stack::PopupNotificationStack<PopupNotification>(
          child,
          [](const PopupNotification& notification, std::function<void()> onClose) {
              return new PopupNotificationWidget(notification, std::move(onClose));
          },
          [](std::function<void()> removeAll) {
              return new RemoveAllPopupsButton(removeAllButtonPadding, std::move(removeAll));
          },
          this)) {
    setObjectName(QStringLiteral("popupNotifications"));
}

QString PopupNotificationsWidget::showPopup(QWidget* context,
                                            std::shared_ptr<const PopupNotification> notification) {
    return popup_stack::PopupNotificationStackBase::ofRequired(context).addItem(
        std::move(notification));
}

QString PopupNotificationsWidget::showPopup(std::shared_ptr<const PopupNotification> notification) {
    return _stack->addItem(std::move(notification));
}

void PopupNotificationsWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _stack->setGeometry(rect());
}

}  // namespace velmo::core_ui
