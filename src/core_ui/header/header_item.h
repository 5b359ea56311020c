// The employee's item at the end of the header: avatar, name and position with an arrow that
// turns upside down while its menu is open.
#pragma once

#include "domain/user/models/user.h"
#include "theme/metrics.h"
#include "ui_kit/menu/menu_wrapper.h"

#include <QVariantAnimation>
#include <QWidget>

namespace velmo::core_ui {

// The down arrow, turned by a linear 200 ms animation from one half-turn to the other.
class TurningArrow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int durationMs = theme::durations::fade;

    TurningArrow(double fromDegrees, double toDegrees, QWidget* parent = nullptr);
    [[nodiscard]] double degrees() const { return _turn.currentValue().toDouble(); }
    [[nodiscard]] QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation _turn;
};

class HeaderItem final : public QWidget {
    Q_OBJECT

public:
    HeaderItem(const domain::User& user, QList<ui_kit::MenuItem> items, QWidget* parent = nullptr);

    [[nodiscard]] ui_kit::MenuWrapper* menu() const { return _menu; }

private:
    ui_kit::MenuWrapper* _menu;
};

}  // namespace velmo::core_ui
