#include "core_ui/header/header_item.h"

#include "core_ui/mapper/ui_kit_user_mapper.h"
#include "theme/app_icon.h"
#include "theme/metrics.h"

#include <QHBoxLayout>
#include <QPainter>

#include <memory>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;

TurningArrow::TurningArrow(double fromDegrees, double toDegrees, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(theme::sizes::iconSmall, theme::sizes::iconSmall);
    _turn.setStartValue(fromDegrees);
    _turn.setEndValue(toDegrees);
    _turn.setDuration(fromDegrees == toDegrees ? 0 : durationMs);
    _turn.setEasingCurve(QEasingCurve::Linear);
    connect(&_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _turn.start();
}

void TurningArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(degrees());
    painter.translate(-width() / 2.0, -height() / 2.0);
    theme::icons::downArrow.paint(painter, QRectF(rect()));
}

HeaderItem::HeaderItem(const domain::User& user, QList<ui_kit::MenuItem> items, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"headerItem"_s);
    const auto uiUser = UiKitUserMapper::userToUlKit(user);
    // The anchor is rebuilt on every open and close; the arrow turns from where it was.
    auto shownOpen = std::make_shared<bool>(false);
    _menu = new ui_kit::MenuWrapper(
        [uiUser, shownOpen](bool isOpen) {
            auto* anchor = new QWidget();
            auto* line = new QHBoxLayout(anchor);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(theme::spacing::m);
            line->addWidget(new ui_kit::UserInfo(uiUser));
            const double from = *shownOpen ? 180.0 : 0.0;
            auto* arrow = new TurningArrow(from, isOpen ? 180.0 : 0.0);
            arrow->setObjectName(u"headerItemArrow"_s);
            *shownOpen = isOpen;
            line->addWidget(arrow, 0, Qt::AlignVCenter);
            return anchor;
        },
        std::move(items), this);
    _menu->setObjectName(u"headerItemMenu"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_menu);
}

}  // namespace velmo::core_ui
