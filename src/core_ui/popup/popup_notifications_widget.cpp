#include "core_ui/popup/popup_notifications_widget.h"

#include "core_ui/popup/popup_notification.h"

#include <QResizeEvent>
#include <QUuid>

namespace velmo::core_ui {

PopupNotificationsWidget::PopupNotificationsWidget(QWidget* child, QWidget* parent)
    : QWidget(parent), _child(child), _overlay(new QWidget(this)) {
    setObjectName(QStringLiteral("popupNotifications"));
    _overlay->setObjectName(QStringLiteral("popupLayer"));
    // Clicks pass through wherever no popup is drawn.
    _overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    _overlay->setAttribute(Qt::WA_NoSystemBackground);
    if (_child) {
        _child->setParent(this);
        _child->lower();
    }
    _overlay->raise();
}

QString PopupNotificationsWidget::showPopup(std::shared_ptr<const PopupNotification> notification) {
    Q_UNUSED(notification);
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void PopupNotificationsWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_child) {
        _child->setGeometry(rect());
    }
    _overlay->setGeometry(rect());
}

}  // namespace velmo::core_ui
