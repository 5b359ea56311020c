#include "ui_kit/side_bar/side_bar_list_item.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/animation/curves.h"
#include "ui_kit/utils/string_utils.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo::ui_kit {

namespace {

constexpr int barWidth = 3;
constexpr int iconLeft = barWidth + 23;
constexpr int iconSize = theme::sizes::iconLarge;
constexpr int labelLeft = iconLeft + iconSize + 12;
constexpr int rightSpace = 14;

// The entry's content, painted from the owner's state.
class ItemContent final : public QWidget {
public:
    explicit ItemContent(SideBarListItem* owner, theme::AppIcon icon, QString label)
        : _owner(owner), _icon(icon), _label(nonBreaking(std::move(label))) {
        setFixedHeight(SideBarListItem::height);
        setFont(theme::styles::bodyLarge.font());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_owner->isSelected()) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(-barWidth, 0, 2 * barWidth, height()), barWidth, barWidth);
            painter.setClipRect(QRectF(0, 0, barWidth, height()));
            painter.fillPath(bar, theme::colors().accent());
            painter.setClipping(false);
        }
        const QRectF iconRect(iconLeft, (height() - iconSize) / 2.0, iconSize, iconSize);
        painter.drawPixmap(iconRect.topLeft(),
                           _icon.pixmap(iconSize, _owner->iconColor(), devicePixelRatioF()));
        const double opacity = _owner->labelOpacity();
        if (opacity <= 0.0) {
            return;
        }
        painter.setOpacity(opacity);
        painter.setPen(_owner->textColor());
        const QRect labelRect(labelLeft, 0, std::max(0, width() - labelLeft - rightSpace),
                              height());
        painter.setClipRect(labelRect);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _label);
    }

private:
    SideBarListItem* _owner;
    theme::AppIcon _icon;
    QString _label;
};

}  // namespace

SideBarListItem::SideBarListItem(SideBarItem item, int index, SideBarController& controller,
                                 QWidget* parent)
    : GestureArea(nullptr, {}, {}, {}, {}, parent),
      _item(std::move(item)),
      _index(index),
      _controller(controller),
      _basicColor(theme::colors().secondaryInterface()),
      _textColor(_basicColor),
      _iconColor(_basicColor) {
    setObjectName(QStringLiteral("sideBarItem%1").arg(index));
    setAccessibleName(_item.label);
    setChild(new ItemContent(this, _item.icon, _item.label));
    HoverConfiguration hover{HoverEffect::custom};
    hover.onEnter = [this] {
        _textColor = theme::colors().primaryInterface();
        _iconColor = theme::colors().accent();
        child()->update();
    };
    hover.onExit = [this] {
        _textColor = _basicColor;
        _iconColor = _basicColor;
        child()->update();
    };
    setHoverConfiguration(std::move(hover));
    setTapConfiguration({0.5, [this] { onTap(); }});
    connect(&controller, &SideBarController::selectedIndexChanged, this, [this] { refresh(); });
    if (auto* animation = controller.animationController()) {
        connect(animation, &animation::AnimationController::valueChanged, child(),
                qOverload<>(&QWidget::update));
    }
    refresh();
}

QColor SideBarListItem::iconColor() const {
    return _isSelected ? theme::colors().accent() : _iconColor;
}

QColor SideBarListItem::textColor() const {
    return _isSelected ? theme::colors().primaryInterface() : _textColor;
}

double SideBarListItem::labelOpacity() const {
    const auto* animation = _controller.animationController();
    return animation::easeIn(animation ? animation->value() : 0.0);
}

void SideBarListItem::refresh() {
    _isSelected = _controller.selectedIndex() == _index;
    const auto& colors = theme::colors();
    setDecoration(BoxDecoration{_isSelected ? colors.onSelected() : colors.primary()});
    if (child()) {
        child()->update();
    }
}

void SideBarListItem::onTap() {
    if (_item.onTap) {
        _item.onTap();
    }
    _controller.onSelectIndex(_index);
}

}  // namespace velmo::ui_kit
