// The devices as a table: system icon, name and model, serial number, date added, last update.
#pragma once

#include "domain/device/models/device.h"
#include "ui_kit/table/app_table.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace velmo::pages {

// One device, and whether it is the computer the program runs on.
struct DeviceRowData {
    domain::Device device;
    bool isThisComputer = false;

    bool operator==(const DeviceRowData&) const = default;
};

class DeviceTableRow final : public ui_kit::AppTableRowOf<DeviceRowData> {
public:
    static constexpr int iconSize = 38;

    using AppTableRowOf::AppTableRowOf;
    [[nodiscard]] QList<QWidget*> build() const override;

    // The two date cells' texts, in UTC as the backend sends them.
    [[nodiscard]] static QString addedDateText(const domain::Device& device);
    [[nodiscard]] static QString lastUpdatedText(const domain::Device& device);
};

class DeviceTable final : public QWidget {
    Q_OBJECT

public:
    static constexpr int systemIconColumnWidth = 54;

    explicit DeviceTable(const QList<domain::Device>& devices = {}, QWidget* parent = nullptr);
    // Rows of devices that did not change keep their views. The device `thisComputerId` names
    // carries the "This computer" label.
    void setDevices(const QList<domain::Device>& devices,
                    std::optional<qint64> thisComputerId = std::nullopt);
    [[nodiscard]] ui_kit::AppTable* table() const { return _table; }

private:
    ui_kit::AppTable* _table;
};

class FrameOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit FrameOverlay(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The framed table: 60 for the header row and 60 for each device, its content clipped.
class MyDevicesContent final : public QWidget {
    Q_OBJECT

public:
    explicit MyDevicesContent(const QList<domain::Device>& devices = {}, QWidget* parent = nullptr);
    void setDevices(const QList<domain::Device>& devices,
                    std::optional<qint64> thisComputerId = std::nullopt);

    [[nodiscard]] static int frameHeight(qsizetype deviceCount);
    [[nodiscard]] DeviceTable* deviceTable() const { return _table; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DeviceTable* _table;
    FrameOverlay* _frame;
};

}  // namespace velmo::pages
