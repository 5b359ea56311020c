#include "ui_kit/components/app_progress_bar.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"

#include <QPainter>

#include <algorithm>

namespace velmo::ui_kit {

AppProgressBar::AppProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AppProgressBar::sizeHint() const {
    return {QProgressBar::sizeHint().width(), theme::sizes::progressBarHeight};
}

QSize AppProgressBar::minimumSizeHint() const {
    return {theme::sizes::progressBarHeight * 2, theme::sizes::progressBarHeight};
}

double AppProgressBar::fraction() const {
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0) {
        return 0.0;
    }
    return std::clamp(double(qint64(value()) - minimum()) / double(span), 0.0, 1.0);
}

void AppProgressBar::paintEvent(QPaintEvent*) {
    const auto& colors = theme::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const double radius = std::min<double>(theme::radii::small, track.height() / 2.0);
    painter.setBrush(colors.divider());
    painter.drawRoundedRect(track, radius, radius);
    const double done = fraction();
    if (done <= 0.0) {
        return;
    }
    // Never narrower than its own rounded ends, so the first percent shows as a dot.
    const double width = std::max(track.height(), track.width() * done);
    painter.setBrush(colors.accent());
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(width, track.height())), radius, radius);
}

}  // namespace velmo::ui_kit
