#include "pages/my_devices/widgets/device_table.h"

#include "ui_kit/components/app_label.h"

#include "core/localization/app_localization.h"
#include "pages/my_devices/widgets/date_time_service.h"
#include "pages/my_devices/widgets/operating_system_widget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/components/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmo::pages {

using namespace Qt::StringLiterals;

namespace {

constexpr int frameRadius = theme::radii::large;

// One line that ends in an ellipsis when the column is too narrow (a serial number on Linux is a
// 32-digit machine id); the whole text is then in the tooltip.
ui_kit::ElidedLabel* cellText(const QString& text, const theme::TextStyle& style,
                              const QColor& color, bool tooltip = false) {
    auto* label = new ui_kit::ElidedLabel(text);
    label->setFont(style.font());
    label->setColor(color);
    if (tooltip) {
        label->setToolTip(text);
    }
    return label;
}

// The small label that marks the computer the program runs on.
QLabel* thisComputerLabel() {
    auto* label =
        ui_kit::plainTextLabel(core::AppLocalization::translate("myDevices.thisComputer"));
    label->setObjectName(u"thisComputerLabel"_s);
    QFont font = theme::styles::body.font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // A chip hugging its small text: 1 above and below.
    label->setContentsMargins(theme::spacing::xs, 1, theme::spacing::xs, 1);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; }")
            .arg(theme::colors().accent().name(), theme::colors().onSelected().name())
            .arg(theme::radii::medium));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The name over the model, both starting at the cell's start edge whatever their lengths; the
// computer the program runs on carries its label after the model, which gives way (ends in an
// ellipsis) before the name does.
QWidget* nameAndModel(const DeviceRowData& row) {
    const auto& colors = theme::colors();
    const auto& device = row.device;
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::spacing::xxxs);
    column->addStretch(1);
    auto* name = cellText(device.name, theme::styles::emphasised, colors.primaryInterface(), true);
    name->setObjectName(u"deviceName"_s);
    column->addWidget(name);
    // A computer that reports no model shows its name alone, centred in the row.
    ui_kit::ElidedLabel* model = nullptr;
    if (!device.model.isEmpty()) {
        model = cellText(device.model, theme::styles::body, colors.secondaryInterface(), true);
        model->setObjectName(u"deviceModel"_s);
    }
    if (row.isThisComputer) {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(theme::spacing::xs);
        if (model) {
            line->addWidget(model, 1);
        }
        line->addWidget(thisComputerLabel(), 0, Qt::AlignVCenter);
        if (!model) {
            line->addStretch(1);
        }
        column->addLayout(line);
    } else if (model) {
        column->addWidget(model);
    }
    column->addStretch(1);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return box;
}

}  // namespace

QString DeviceTableRow::addedDateText(const domain::Device& device) {
    return pages::DateTimeService::dd_MM_yyyy().format(device.addedDate);
}

QString DeviceTableRow::lastUpdatedText(const domain::Device& device) {
    return pages::DateTimeService::HH_mm_dd_MM_yyyy().format(device.lastUpdated);
}

QList<QWidget*> DeviceTableRow::build() const {
    const auto& colors = theme::colors();
    const auto& device = data().device;
    auto* serial =
        cellText(device.serialNumber, theme::styles::body, colors.primaryInterface(), true);
    serial->setObjectName(u"deviceSerialNumber"_s);
    auto* added =
        cellText(addedDateText(device), theme::styles::emphasised, colors.primaryInterface());
    added->setObjectName(u"deviceAddedDate"_s);
    auto* updated =
        cellText(lastUpdatedText(device), theme::styles::emphasised, colors.primaryInterface());
    updated->setObjectName(u"deviceLastUpdated"_s);
    return {new OperatingSystemWidget(device.system, iconSize), nameAndModel(data()), serial, added,
            updated};
}

DeviceTable::DeviceTable(const QList<domain::Device>& devices, QWidget* parent) : QWidget(parent) {
    setObjectName(u"deviceTable"_s);
    const auto tr = [](const char* key) { return core::AppLocalization::translate(key); };
    _table =
        new ui_kit::AppTable(ui_kit::AppTableHeader{theme::styles::emphasised,
                                                    theme::colors().secondaryInterface(),
                                                    {{tr("myDevices.os"), systemIconColumnWidth},
                                                     {tr("myDevices.nameAndModel"), std::nullopt},
                                                     {tr("myDevices.serialNumber"), std::nullopt},
                                                     {tr("myDevices.addedDate"), std::nullopt},
                                                     {tr("myDevices.lastUpdated"), std::nullopt}}},
                             this);
    setDevices(devices);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_table);
}

void DeviceTable::setDevices(const QList<domain::Device>& devices,
                             std::optional<qint64> thisComputerId) {
    QList<std::shared_ptr<const ui_kit::AppTableRow>> rows;
    for (const auto& device : devices) {
        rows.append(std::make_shared<DeviceTableRow>(
            DeviceRowData{device, thisComputerId && device.id == *thisComputerId}));
    }
    _table->setRows(std::move(rows));
}

MyDevicesContent::MyDevicesContent(const QList<domain::Device>& devices, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"myDevicesContent"_s);
    _table = new DeviceTable(devices, this);
    setFixedHeight(frameHeight(devices.size()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_table);
    _frame = new FrameOverlay(this);
}

void MyDevicesContent::setDevices(const QList<domain::Device>& devices,
                                  std::optional<qint64> thisComputerId) {
    _table->setDevices(devices, thisComputerId);
    setFixedHeight(frameHeight(devices.size()));
}

void MyDevicesContent::resizeEvent(QResizeEvent*) {
    _frame->setGeometry(rect());
    _frame->raise();
}

int MyDevicesContent::frameHeight(qsizetype deviceCount) {
    return static_cast<int>(ui_kit::AppTable::rowHeight * (deviceCount + 1));
}

FrameOverlay::FrameOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameOverlay::paintEvent(QPaintEvent*) {
    // Clips the table to the rounded frame by covering its corners with the page colour, then
    // draws the frame's border; antialiased, unlike a widget mask.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, frameRadius, frameRadius);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    painter.fillPath(outside.subtracted(rounded),
                     parentWidget()->palette().color(QPalette::Window));
    painter.setPen(QPen(theme::colors().border(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);
}

void MyDevicesContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::colors().primary());
}

}  // namespace velmo::pages
