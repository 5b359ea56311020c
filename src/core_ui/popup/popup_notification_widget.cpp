#include "core_ui/popup/popup_notification_widget.h"

#include "ui_kit/components/app_label.h"

#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/accessibility/accessibility.h"
#include "ui_kit/gesture_area/gesture_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmo::core_ui {

namespace {

constexpr int padding = theme::spacing::l;
constexpr int iconSize = theme::sizes::iconLarge;
constexpr int closeIconSize = theme::sizes::icon;

QLabel* iconLabel(const theme::AppIcon& icon, int size, QWidget* parent) {
    auto* label = ui_kit::plainTextLabel({}, parent);
    label->setPixmap(icon.pixmap(size, std::nullopt, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QLabel* textLabel(const QString& text, const theme::TextStyle& style, QWidget* parent) {
    auto* label = ui_kit::plainTextLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primaryInterface());
    label->setPalette(palette);
    return label;
}

}  // namespace

QString PopupNotificationWidget::bodyText(const PopupNotification& notification) {
    QString message = core::AppLocalization::translate(notification.message());
    if (!notification.details()) {
        return message;
    }
    return message + u'\n' + *notification.details();
}

PopupNotificationWidget::PopupNotificationWidget(const PopupNotification& notification,
                                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      _background(notification.getBackgroundColor(theme::colors())),
      _border(notification.getBorderColor(theme::colors())) {
    setObjectName(QStringLiteral("popupNotification"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(theme::spacing::m);
    row->addWidget(iconLabel(notification.icon(), iconSize, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(theme::spacing::xxs);
    _title = textLabel(core::AppLocalization::translate(notification.title()),
                       theme::styles::popupTitle, this);
    _title->setObjectName(QStringLiteral("popupTitle"));
    _body = textLabel(bodyText(notification), theme::styles::body, this);
    _body->setObjectName(QStringLiteral("popupBody"));
    column->addWidget(_title);
    column->addWidget(_body);
    row->addLayout(column, 1);

    if (onClose) {
        auto* cross = iconLabel(theme::icons::crossIcon, closeIconSize, this);
        _close = new ui_kit::GestureArea(cross, {ui_kit::HoverEffect::fade},
                                         {0.5, std::move(onClose)}, {}, {}, this);
        _close->setObjectName(QStringLiteral("popupClose"));
        _close->setAccessibleName(QStringLiteral("Close"));
        row->addWidget(_close, 0, Qt::AlignTop);
    }
    setAccessibleName(_title->text());
    // Read out as an alert, title and message, when it appears.
    setAccessibleDescription(_body->text());
    ui_kit::accessibility::setRole(this, QAccessible::AlertMessage);
}

void PopupNotificationWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(_border, 1.0));
    painter.setBrush(_background);
    painter.drawRoundedRect(box, radius, radius);
}

}  // namespace velmo::core_ui
