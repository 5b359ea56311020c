#include "app/presence/clean_quit.h"

#include "app/app_window.h"
#include "app/presence/tray_presence.h"
#include "core/async/detached_tasks.h"
#include "core/async/tasks.h"
#include "core/logging/log_categories.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>

namespace velmo::app {

CleanQuit::CleanQuit(AppWindow& window, TrayPresence& tray, SessionCloser closeSession,
                     std::shared_ptr<const core::Clock> clock)
    : _window(&window),
      _tray(&tray),
      _closeSession(std::move(closeSession)),
      _clock(std::move(clock)) {
    connect(&tray, &TrayPresence::quitRequested, this, &CleanQuit::quit);
}

void CleanQuit::quit() {
    if (_quitting) {
        return;
    }
    _quitting = true;
    core::runDetached(quitCleanly(), "quitting");
}

QCoro::Task<void> CleanQuit::quitCleanly() {
    QPointer<CleanQuit> self(this);
    // Taken before the first suspension: this object may be gone by the time the wait starts.
    const auto clock = _clock;
    const auto closeSession = _closeSession;
    if (_tray) {
        _tray->withdraw();
    }
    if (_window) {
        _window->hide();
    }
    if (closeSession) {
        try {
            co_await closeSession();
        } catch (const std::exception& error) {
            qCWarning(lcApp).noquote()
                << "Quitting without closing the connection cleanly:" << error.what();
        }
    }
    // Work started in the background (a sign-out's clean-up of the credential store, above all)
    // finishes before the program ends, or a signed-out employee would be signed in at the next
    // start. This quit is one such task itself, counted once it has been suspended.
    co_await core::delay(std::chrono::milliseconds(0));
    co_await core::detachedTasksFinish(1, backgroundWorkWait, *clock);
    if (self) {
        Q_EMIT quitFinished();
    }
    QCoreApplication::quit();
}

}  // namespace velmo::app
