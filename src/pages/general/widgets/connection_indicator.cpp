#include "pages/general/widgets/connection_indicator.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_icon.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"
#include "ui_kit/components/app_loader.h"
#include "ui_kit/painting/box_decoration.h"

#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace velmo::pages {

namespace {

// Room around the disc for its soft shadow.
constexpr int shadowMargin = 24;
constexpr int iconSize = 88;
constexpr int iconToCaption = 14;

// A deeper card shadow, set a little below the disc and fading out within its margin.
ui_kit::BoxShadow discShadow(const theme::AppColorsTheme& colors) {
    QColor color = colors.cardShadow();
    color.setAlpha(87);
    return {color, 12.0, 7.0, QPointF(0, 4)};
}

}  // namespace

ConnectionIndicator::ConnectionIndicator(QWidget* parent)
    : QWidget(parent),
      _ringColor(theme::colors().accent()),
      _caption(ui_kit::plainTextLabel({}, this)),
      _loader(new ui_kit::AppLoader(ui_kit::AppLoaderSize::medium, this)) {
    setObjectName(u"connectionIndicator"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _caption->setObjectName(u"connectionIndicatorCaption"_s);
    _caption->setFont(theme::styles::indicatorCaption.font());
    QPalette palette = _caption->palette();
    palette.setColor(QPalette::WindowText, theme::colors().primaryInterface());
    _caption->setPalette(palette);
    _caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _caption->setWordWrap(true);
    _loader->setObjectName(u"connectionIndicatorLoader"_s);
    _loader->hide();
    placeChildren();
}

QSize ConnectionIndicator::sizeHint() const {
    return {diameter + 2 * shadowMargin, diameter + 2 * shadowMargin};
}

QRectF ConnectionIndicator::discRect() const {
    return {(width() - diameter) / 2.0, (height() - diameter) / 2.0, double(diameter),
            double(diameter)};
}

void ConnectionIndicator::render(const QColor& ringColor, const QString& caption, bool isLoading) {
    _caption->setText(caption);
    _caption->setVisible(!isLoading);
    _loader->setVisible(isLoading);
    setAccessibleName(isLoading ? QString() : caption);
    if (_ringColor != ringColor) {
        _ringColor = ringColor;
        update();
    }
}

void ConnectionIndicator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void ConnectionIndicator::placeChildren() {
    const QRectF disc = discRect();
    const int iconBottom = int(disc.center().y()) + iconSize / 2 - 12;
    const int captionTop = iconBottom + iconToCaption;
    _caption->setGeometry(int(disc.left()) + 40, captionTop, diameter - 80, 48);
    const int loaderSide = ui_kit::edgeLength(ui_kit::AppLoaderSize::medium);
    _loader->setGeometry(int(disc.center().x()) - loaderSide / 2, captionTop, loaderSide,
                         loaderSide);
}

void ConnectionIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = discRect();
    const auto& palette = theme::colors();

    ui_kit::paintBoxShadow(painter, disc, 0.0, ui_kit::BoxShape::circle, discShadow(palette));

    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.primary());
    painter.drawEllipse(disc);

    // The ring sits inside the disc's edge.
    QPen ring(_ringColor, ringWidth);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = ringWidth / 2.0;
    painter.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));

    const QRectF icon(disc.center().x() - iconSize / 2.0, disc.center().y() - iconSize / 2.0 - 12,
                      iconSize, iconSize);
    theme::icons::connectionIcon.paint(painter, icon);
}

}  // namespace velmo::pages
