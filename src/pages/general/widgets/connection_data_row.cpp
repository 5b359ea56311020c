#include "pages/general/widgets/connection_data_row.h"

#include "ui_kit/components/app_label.h"

#include "pages/general/widgets/country_flag_widget.h"
#include "pages/general/widgets/undefined_text.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace velmo::pages {

namespace {

void styleLabel(QLabel* label, const QColor& color) {
    label->setFont(theme::styles::bodyLarge.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

ConnectionDataRow::ConnectionDataRow(const QString& title, const QString& name, QWidget* parent)
    : QWidget(parent),
      _valueArea(new QWidget(this)),
      _title(ui_kit::plainTextLabel(title, this)),
      _value(ui_kit::plainTextLabel({}, this)),
      _undefined(new UndefinedText(this)),
      _flag(new CountryFlagWidget(this)) {
    setObjectName(name);
    _title->setObjectName(u"title"_s);
    _value->setObjectName(u"value"_s);
    styleLabel(_title, theme::colors().secondaryInterface());
    styleLabel(_value, theme::colors().primaryInterface());
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* valueLayout = new QHBoxLayout(_valueArea);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->setSpacing(theme::spacing::sm);
    valueLayout->addWidget(_value, 0);  // stretches only while it wraps
    valueLayout->addWidget(_undefined, 0);
    valueLayout->addWidget(_flag, 0, Qt::AlignVCenter);
    valueLayout->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::spacing::m);
    layout->addWidget(_title, 3);
    layout->addWidget(_valueArea, 5);
    render(std::nullopt);
}

void ConnectionDataRow::render(const std::optional<QString>& value,
                               const std::optional<QString>& countryCode) {
    _value->setVisible(value.has_value());
    _undefined->setVisible(!value.has_value());
    _value->setText(value.value_or(QString()));
    _value->setAccessibleName(value.value_or(_undefined->text()));
    if (value && countryCode) {
        _flag->setCountryCode(*countryCode);
    } else {
        _flag->setCountryCode(QString());
    }
    _flag->setVisible(_flag->hasFlag());
    updateWrap();
}

void ConnectionDataRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateWrap();
}

// A value that fits stays on one line (so the flag follows it closely); a longer one wraps
// within the value area.
void ConnectionDataRow::updateWrap() {
    const int flagRoom = _flag->isVisibleTo(this) ? _flag->width() + 10 : 0;
    const int available = _valueArea->width() - flagRoom;
    const bool wrap = _value->fontMetrics().horizontalAdvance(_value->text()) > available;
    if (wrap != _value->wordWrap()) {
        _value->setWordWrap(wrap);
        QSizePolicy policy = _value->sizePolicy();
        policy.setHorizontalStretch(wrap ? 1 : 0);
        _value->setSizePolicy(policy);
    }
}

}  // namespace velmo::pages
