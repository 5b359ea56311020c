// The start-up sequence shared by every entry point.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;

namespace velmo::app {

class AppWindow;
class DesktopPresence;

// How this run was started.
struct StartOptions {
    // Started by the desktop at log-in: the window waits in the tray until asked for.
    bool loginStart = false;
};

// Reads the program's arguments (the first is the program itself); unknown ones are ignored.
[[nodiscard]] StartOptions readStartOptions(const QStringList& arguments);

// The root window and what lives around it.
struct RunningApp {
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<DesktopPresence> presence;
};

// Runs the start-up steps in order, each awaited, and returns the root window, shown unless the
// run started at log-in with a tray to wait in.
QCoro::Task<RunningApp> mainCommon(QApplication& application, StartOptions options = {});

// The whole run of the program: the application object, the start-up sequence and the event
// loop; returns the exit code. `prepare` runs once the application object exists, before
// anything else (a test build of the program sets itself up there).
int runApplication(int argc, char* argv[], const QString& version, const QString& buildNumber,
                   const std::function<void()>& prepare = {});

}  // namespace velmo::app
