// The pointer entering and leaving a widget, sent straight to it (offscreen there is no cursor).
#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

namespace velmo::test {

inline void enter(QWidget* widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &event);
}

inline void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

}  // namespace velmo::test
