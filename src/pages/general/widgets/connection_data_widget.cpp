#include "pages/general/widgets/connection_data_widget.h"

#include "ui_kit/components/app_label.h"

#include "core/localization/app_localization.h"
#include "pages/general/widgets/connection_data_row.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"

#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmo::pages {

namespace {

constexpr int cardRadius = theme::radii::large;
constexpr int shadowBlur = 12;

}  // namespace

ConnectionDataWidget::ConnectionDataWidget(QWidget* parent)
    : QWidget(parent),
      _ipRow(new ConnectionDataRow(core::AppLocalization::translate(u"generalScreen.ipTitle"_s),
                                   u"ipRow"_s, this)),
      _locationRow(
          new ConnectionDataRow(core::AppLocalization::translate(u"generalScreen.locationTitle"_s),
                                u"locationRow"_s, this)),
      _caption(ui_kit::plainTextLabel({}, this)) {
    setObjectName(u"connectionDataCard"_s);
    setFixedWidth(maxCardWidth + 2 * shadowBlur);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    // The margin leaves room for the shadow around the card.
    // 18 above and below: the card's rows sit a little lower than its sides are wide.
    constexpr int cardPaddingY = 18;
    layout->setContentsMargins(shadowBlur + theme::spacing::xxl, shadowBlur + cardPaddingY,
                               shadowBlur + theme::spacing::xxl, shadowBlur + cardPaddingY);
    layout->setSpacing(theme::spacing::ml);
    layout->addWidget(_ipRow);
    layout->addWidget(_locationRow);
    _caption->setObjectName(u"connectionDataCaption"_s);
    _caption->setFont(theme::styles::body.font());
    QPalette palette = _caption->palette();
    palette.setColor(QPalette::WindowText, theme::colors().secondaryInterface());
    _caption->setPalette(palette);
    _caption->hide();
    layout->addWidget(_caption);
}

std::optional<QString> ConnectionDataWidget::locationText(const domain::Location& location) {
    if (location.isUndefined()) {
        return std::nullopt;
    }
    QStringList parts;
    if (location.city) {
        parts << *location.city;
    }
    if (location.country) {
        parts << *location.country;
    }
    return parts.join(u", "_s);
}

void ConnectionDataWidget::render(const std::optional<domain::ConnectionData>& data,
                                  const std::optional<QString>& caption) {
    _caption->setText(caption.value_or(QString()));
    _caption->setAccessibleName(caption.value_or(QString()));
    _caption->setVisible(caption.has_value());
    if (!data) {
        _ipRow->render(std::nullopt);
        _locationRow->render(std::nullopt);
        return;
    }
    _ipRow->render(data->ip);
    _locationRow->render(locationText(data->location), data->location.countryCode);
}

void ConnectionDataWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadowBlur, shadowBlur, -shadowBlur, -shadowBlur);
    const auto& palette = theme::colors();
    // A soft shadow of stacked rounded outlines, a little lower than the card.
    painter.setPen(Qt::NoPen);
    for (int step = shadowBlur; step > 0; --step) {
        QColor layer = palette.cardShadow();
        layer.setAlphaF(
            static_cast<float>(layer.alphaF() * (1.0 - double(step) / shadowBlur) * 0.35));
        painter.setBrush(layer);
        painter.drawRoundedRect(card.adjusted(-step, -step + 3, step, step + 3), cardRadius + step,
                                cardRadius + step);
    }
    painter.setBrush(palette.primary());
    painter.setPen(QPen(palette.border(), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
}

}  // namespace velmo::pages
