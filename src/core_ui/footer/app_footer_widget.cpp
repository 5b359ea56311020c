#include "core_ui/footer/app_footer_widget.h"

#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;

namespace {

QLabel* makeLabel(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(theme::styles::body.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

AppFooterWidget::AppFooterWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(u"appFooter"_s);
    const auto& colors = theme::colors();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(32, 12, 32, 12);
    layout->setSpacing(6);

    auto* versionLabel =
        makeLabel(core::AppLocalization::translate("common.version"), colors.link(), this);
    versionLabel->setObjectName(u"versionLabel"_s);
    _versionValue = makeLabel(QString(), colors.primaryInterface(), this);
    _versionValue->setObjectName(u"versionValue"_s);
    auto* support =
        makeLabel(core::AppLocalization::translate("common.support"), colors.link(), this);
    support->setObjectName(u"supportItem"_s);

    layout->addWidget(versionLabel);
    layout->addWidget(_versionValue);
    layout->addStretch(1);
    layout->addWidget(support);
}

void AppFooterWidget::setVersion(const QString& version, const QString& buildNumber) {
    _versionValue->setText(version + u" ("_s + buildNumber + u')');
}

void AppFooterWidget::paintEvent(QPaintEvent*) {
    // White bar with a soft shadow along its top edge.
    QPainter painter(this);
    const auto& colors = theme::colors();
    painter.fillRect(rect(), colors.primary());
    QColor shadow = colors.shadow();
    for (int i = 0; i < 4; ++i) {
        shadow.setAlphaF(colors.shadow().alphaF() * (4 - i) / 4.0);
        painter.fillRect(QRect(0, i, width(), 1), shadow);
    }
}

}  // namespace velmo::core_ui
