#include "ui_kit/components/user_info.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/components/app_network_image_widget.h"
#include "ui_kit/components/elided_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmo::ui_kit {

UserInfo::UserInfo(const User& user, QWidget* parent)
    : QWidget(parent),
      _avatar(new AppNetworkImageWidget(user.avatarUrl.value_or(QString()), theme::icons::general,
                                        50, BoxShape::circle, ImageFit::cover, this)),
      _name(new ElidedLabel(user.name, this)) {
    setObjectName(QStringLiteral("userInfo"));
    const auto& colors = theme::colors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::spacing::m);
    row->addWidget(_avatar, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setSpacing(theme::spacing::xxxs);
    _name->setObjectName(QStringLiteral("userName"));
    _name->setFont(theme::styles::emphasised.font());
    _name->setColor(colors.primaryInterface());
    _name->setMaximumWidth(textWidth);
    column->addWidget(_name);
    if (user.position) {
        _position = new ElidedLabel(*user.position, this);
        _position->setObjectName(QStringLiteral("userPosition"));
        _position->setFont(theme::styles::body.font());
        _position->setColor(colors.secondaryInterface());
        _position->setMaximumWidth(textWidth);
        column->addWidget(_position);
    }
    row->addLayout(column);
    row->setAlignment(column, Qt::AlignVCenter);
    setAccessibleName(user.name);
}

}  // namespace velmo::ui_kit
