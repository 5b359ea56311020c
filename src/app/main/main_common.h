// The start-up sequence shared by every entry point.
#pragma once

#include <QCoroTask>

#include <memory>

class QApplication;

namespace velmo::app {

class AppWindow;

// Runs the start-up steps in order, each awaited, and returns the shown root window.
QCoro::Task<std::unique_ptr<AppWindow>> mainCommon(QApplication& application);

}  // namespace velmo::app
