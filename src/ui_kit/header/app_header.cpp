#include "ui_kit/header/app_header.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_icon.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "ui_kit/gesture_area/gesture_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velmo::ui_kit {

namespace {

constexpr int logoSize = theme::sizes::iconLarge;

class VerticalDivider final : public QWidget {
public:
    VerticalDivider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::colors().divider());
    }
};

}  // namespace

AppHeader::AppHeader(QWidget* trailing, QWidget* parent)
    : AppShadowBox(new QWidget(), parent), _trailing(trailing) {
    setObjectName(QStringLiteral("appHeader"));
    setFixedHeight(height);
    auto* row = new QHBoxLayout(child());
    row->setContentsMargins(0, theme::spacing::l, theme::spacing::l, theme::spacing::l);
    row->setSpacing(0);

    auto* block = new QWidget(child());
    block->setObjectName(QStringLiteral("logoBlock"));
    block->setFixedWidth(logoBlockWidth);
    auto* blockRow = new QHBoxLayout(block);
    blockRow->setContentsMargins(theme::spacing::xxxl, 0, 0, 0);
    blockRow->setSpacing(0);
    auto* picture = ui_kit::plainTextLabel();
    // The logo asset is a wordmark: 24 high, as wide as its proportions ask.
    const QSize logo = theme::images::corvaneLogo.sizeAtHeight(logoSize);
    picture->setPixmap(
        theme::images::corvaneLogo.pixmap(QSizeF(logo), std::nullopt, devicePixelRatioF()));
    picture->setFixedSize(logo);
    // The logo looks like the other controls but does nothing.
    auto* area = new GestureArea(
        picture, {HoverEffect::fade}, {0.5, {}}, {},
        QMargins(theme::spacing::xs, theme::spacing::xxs, theme::spacing::xs, theme::spacing::xxs),
        block);
    area->setObjectName(QStringLiteral("headerLogo"));
    area->setAccessibleName(QStringLiteral("Corvane"));
    area->setAccessibleRole(QAccessible::Graphic);
    _logo = area;
    blockRow->addWidget(_logo, 0, Qt::AlignVCenter);
    blockRow->addStretch(1);
    blockRow->addWidget(new VerticalDivider());
    row->addWidget(block);
    row->addStretch(1);
    if (trailing) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

}  // namespace velmo::ui_kit
