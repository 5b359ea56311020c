#include "pages/general/widgets/country_flag_widget.h"

#include "theme/app_icon.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace velmo::pages {

CountryFlagWidget::CountryFlagWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(u"countryFlag"_s);
    setFixedSize(flagSize);
}

void CountryFlagWidget::setCountryCode(const QString& countryCode) {
    if (countryCode == _countryCode && !_flag.isNull()) {
        return;
    }
    _countryCode = countryCode;
    _flag = theme::flagPixmap(countryCode, flagSize, devicePixelRatioF());
    setAccessibleName(countryCode.toUpper());
    update();
}

void CountryFlagWidget::paintEvent(QPaintEvent*) {
    if (_flag.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0.5, 0.5, width() - 1.0, height() - 1.0);
    QPainterPath clip;
    clip.addRoundedRect(frame, 2, 2);
    painter.setClipPath(clip);
    painter.drawPixmap(rect(), _flag);
    painter.setClipping(false);
    painter.setPen(QPen(theme::colors().border(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 2, 2);
}

}  // namespace velmo::pages
