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
class CleanQuit;
class CloseToTray;
class DesktopControls;
class TrayPresence;

// How this run was started.
struct StartOptions {
    // Started by the desktop at log-in: the window waits in the tray until asked for.
    bool loginStart = false;
};

// Reads the program's arguments (the first is the program itself); unknown ones are ignored.
[[nodiscard]] StartOptions readStartOptions(const QStringList& arguments);

// The root window and what lives around it on the desktop.
struct RunningApp {
    RunningApp();
    RunningApp(RunningApp&&) noexcept;
    RunningApp& operator=(RunningApp&&) noexcept;
    ~RunningApp();

    // Takes it all down, the window last.
    void close();

    std::unique_ptr<AppWindow> window;
    std::unique_ptr<TrayPresence> tray;
    std::unique_ptr<CleanQuit> quit;
    std::unique_ptr<CloseToTray> closing;
    // What the menu asks of the program, through the service locator.
    std::unique_ptr<DesktopControls> controls;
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
