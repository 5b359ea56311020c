// The slim progress bar: a rounded accent bar filling a rounded track. It is a QProgressBar, so
// screen readers read its value as they read any progress bar.
#pragma once

#include <QProgressBar>

namespace velmo::ui_kit {

class AppProgressBar final : public QProgressBar {
    Q_OBJECT

public:
    explicit AppProgressBar(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The share done, 0 to 1; 0 when the range is empty.
    [[nodiscard]] double fraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmo::ui_kit
