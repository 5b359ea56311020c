// The start-up sequence shared by every entry point.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QApplication;

namespace velmo::app {

class AppWindow;

// Runs the start-up steps in order, each awaited, and returns the shown root window.
QCoro::Task<std::unique_ptr<AppWindow>> mainCommon(QApplication& application);

// The whole run of the program: the application object, the start-up sequence and the event
// loop; returns the exit code. `prepare` runs once the application object exists, before
// anything else (a test build of the program sets itself up there).
int runApplication(int argc, char* argv[], const QString& version, const QString& buildNumber,
                   const std::function<void()>& prepare = {});

}  // namespace velmo::app
