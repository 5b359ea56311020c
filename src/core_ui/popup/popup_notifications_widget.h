// The window-level popup layer: hosts the page area and draws popups over it (never over the
// footer, which sits outside this widget).
#pragma once

#include "navigation/popup_host.h"

#include <QPointer>
#include <QWidget>

namespace velmo::core_ui {

class PopupNotificationsWidget final : public QWidget, public navigation::PopupHost {
    Q_OBJECT

public:
    explicit PopupNotificationsWidget(QWidget* child, QWidget* parent = nullptr);

    QString showPopup(std::shared_ptr<const PopupNotification> notification) override;

    [[nodiscard]] QWidget* child() const { return _child; }
    // The transparent layer above the page area in which popups are drawn.
    [[nodiscard]] QWidget* overlay() const { return _overlay; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> _child;
    QWidget* _overlay;
};

}  // namespace velmo::core_ui
