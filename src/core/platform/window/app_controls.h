// What the employee's menu can ask of the running program as a whole, beyond the pages: whether
// it starts at log-in, a diagnostics report and the log folder for the IT desk, and quitting it.
// The application registers the implementation; where none is registered the menu offers neither.
#pragma once

namespace velmo::core {

class AppControls {
public:
    virtual ~AppControls() = default;

    [[nodiscard]] virtual bool startsAtLogin() const = 0;
    // Remembers the choice and registers (or removes) the start at log-in in the background.
    virtual void setStartsAtLogin(bool enabled) = 0;
    // Puts the plain-text diagnostics report on the clipboard and confirms it.
    virtual void copyDiagnostics() = 0;
    // Shows the folder of the log files and crash reports in the system's file manager.
    virtual void openLogFolder() = 0;
    // Ends the program cleanly: the streaming connection is closed first.
    virtual void quit() = 0;
};

}  // namespace velmo::core
