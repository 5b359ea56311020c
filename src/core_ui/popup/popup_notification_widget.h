// One popup card: icon, bold translated title, translated message and, on its own line, the
// untranslated details; a close control when the card is live.
#pragma once

#include "core_ui/popup/popup_notification.h"
#include "theme/metrics.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace velmo::core_ui {

class PopupNotificationWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr int radius = theme::radii::medium;

    PopupNotificationWidget(const PopupNotification& notification,
                            std::function<void()> onClose = {}, QWidget* parent = nullptr);

    // The body: the translated message, then a line feed and the details when there are any.
    [[nodiscard]] static QString bodyText(const PopupNotification& notification);

    [[nodiscard]] QLabel* titleLabel() const { return _title; }
    [[nodiscard]] QLabel* bodyLabel() const { return _body; }
    [[nodiscard]] QWidget* closeControl() const { return _close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _background;
    QColor _border;
    QLabel* _title;
    QLabel* _body;
    QWidget* _close = nullptr;
};

}  // namespace velmo::core_ui
