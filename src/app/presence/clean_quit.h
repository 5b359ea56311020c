// Quitting cleanly: the window and the tray go at once, the session's streaming connection is
// closed (the employee stays signed in for the next start), work started in the background
// finishes, within a bound, and then the event loop ends.
#pragma once

#include "core/utilities/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::app {

class AppWindow;
class TrayPresence;

class CleanQuit final : public QObject {
    Q_OBJECT

public:
    // How long quitting waits for work started in the background to finish.
    static constexpr std::chrono::seconds backgroundWorkWait{5};
    // Leaves the signed-in session for this run and closes its streaming connection.
    using SessionCloser = std::function<QCoro::Task<void>()>;

    // Without `closeSession` there is no session to leave.
    CleanQuit(AppWindow& window, TrayPresence& tray, SessionCloser closeSession = {},
              std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());

    // Starts quitting; a second call changes nothing.
    void quit();
    [[nodiscard]] bool isQuitting() const { return _quitting; }

Q_SIGNALS:
    // The streaming connection is closed and the event loop is told to end.
    void quitFinished();

private:
    QCoro::Task<void> quitCleanly();

    QPointer<AppWindow> _window;
    QPointer<TrayPresence> _tray;
    SessionCloser _closeSession;
    std::shared_ptr<const core::Clock> _clock;
    bool _quitting = false;
};

}  // namespace velmo::app
