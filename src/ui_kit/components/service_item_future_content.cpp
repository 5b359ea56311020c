#include "ui_kit/components/service_item_future_content.h"

#include "theme/metrics.h"
#include "ui_kit/components/app_loader.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velmo::ui_kit {

ErrorOutlineIcon::ErrorOutlineIcon(QWidget* parent) : QWidget(parent) {
    setFixedSize(theme::sizes::icon, theme::sizes::icon);
    setObjectName(QStringLiteral("errorIcon"));
    setAccessibleName(QStringLiteral("Error"));
}

void ErrorOutlineIcon::paintEvent(QPaintEvent*) {
    // Drawn on a 24-unit grid like the usual outline icon set, scaled to the widget.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width() / 24.0, height() / 24.0);
    QPen pen(errorColor, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    painter.drawLine(QPointF(12, 7.5), QPointF(12, 12.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(errorColor);
    painter.drawEllipse(QPointF(12, 16.2), 1.2, 1.2);
}

ServiceItemFutureContentBase::ServiceItemFutureContentBase(const QString& label, QWidget* parent)
    : QWidget(parent), _row(new QHBoxLayout(this)) {
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(theme::spacing::xs);
    _row->addWidget(new ServiceItem(label, this), 0, Qt::AlignVCenter);
}

void ServiceItemFutureContentBase::setTrailing(QWidget* widget) {
    if (_trailing) {
        _trailing->hide();
        _trailing->deleteLater();
    }
    _trailing = widget;
    if (widget) {
        _row->addWidget(widget, 0, Qt::AlignVCenter);
        widget->show();
    }
}

void ServiceItemFutureContentBase::showLoader() {
    if (_shows == Shows::loader && _trailing) {
        return;
    }
    _shows = Shows::loader;
    setTrailing(new AppLoader(AppLoaderSize::extraSmall));
}

void ServiceItemFutureContentBase::showValue(QWidget* content) {
    _shows = Shows::value;
    setTrailing(content);
}

void ServiceItemFutureContentBase::showError() {
    _shows = Shows::error;
    setTrailing(new ErrorOutlineIcon());
}

}  // namespace velmo::ui_kit
