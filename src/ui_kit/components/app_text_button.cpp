#include "ui_kit/components/app_text_button.h"

#include "ui_kit/components/app_label.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"

#include <QEvent>
#include <QLabel>

namespace velmo::ui_kit {

namespace {

using Emphasis = AppTextButton::Emphasis;

QLabel* buttonLabel(const QString& text) {
    auto* label = ui_kit::plainTextLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::styles::textButtonLabel.font());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QColor labelColor(Emphasis emphasis, bool enabled) {
    const auto& colors = theme::colors();
    if (!enabled) {
        return colors.secondaryInterface();
    }
    return emphasis == Emphasis::primary ? colors.primary() : colors.primaryInterface();
}

BoxDecoration buttonDecoration(Emphasis emphasis, bool enabled) {
    const auto& colors = theme::colors();
    if (!enabled) {
        return BoxDecoration{colors.fill(), colors.border(), 1.0, theme::radii::medium};
    }
    if (emphasis == Emphasis::primary) {
        return BoxDecoration{colors.accent(), colors.accent(), 2.0, theme::radii::medium};
    }
    return BoxDecoration{colors.primary(), colors.border(), 1.0, theme::radii::medium};
}

HoverConfiguration buttonHover(Emphasis emphasis) {
    if (emphasis == Emphasis::primary) {
        return {HoverEffect::fade};
    }
    // The outline stays crisp: the quiet button darkens its fill instead of fading its label.
    return {HoverEffect::color, theme::colors().fill()};
}

}  // namespace

AppTextButton::AppTextButton(const QString& label, std::function<void()> onTap, QWidget* parent,
                             Emphasis emphasis)
    : GestureArea(buttonLabel(label), buttonHover(emphasis), {0.5, std::move(onTap)},
                  buttonDecoration(emphasis, true), theme::sizes::buttonPadding, parent),
      _label(static_cast<QLabel*>(child())),
      _emphasis(emphasis) {
    setObjectName(QStringLiteral("appTextButton"));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyLook();
}

void AppTextButton::changeEvent(QEvent* event) {
    GestureArea::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        applyLook();
    }
}

void AppTextButton::applyLook() {
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, labelColor(_emphasis, isEnabled()));
    _label->setPalette(palette);
    setDecoration(buttonDecoration(_emphasis, isEnabled()));
}

void AppTextButton::setLabel(const QString& label) {
    if (_label->text() == label) {
        return;
    }
    _label->setText(label);
    setAccessibleName(label);
    updateGeometry();
}

QString AppTextButton::label() const {
    return _label->text();
}

}  // namespace velmo::ui_kit
