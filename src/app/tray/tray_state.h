// What the tray icon says about the program: one state, decided from whether the employee is
// signed in and from the connection picture. A server connection that stays down for a minute
// (with the internet there) turns "connecting" into "no server connection", and is told once;
// coming back after that is told too.
#pragma once

#include "core/utilities/clock.h"
#include "domain/connection/models/device_connection_data.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::app {

enum class TrayState { signedOut, connecting, connected, noInternet, noServer };

// Every state, in the order the docs show them.
inline constexpr TrayState allTrayStates[] = {TrayState::signedOut, TrayState::connecting,
                                              TrayState::connected, TrayState::noInternet,
                                              TrayState::noServer};

// "Velmo — connected to the server" and the like, in the employee's language.
[[nodiscard]] QString trayToolTip(TrayState state);
// The state's name in the docs and logs: "signed-out", "connecting", ...
[[nodiscard]] QString trayStateName(TrayState state);

class TrayStateTracker final {
public:
    // How long the server connection may stay down before it counts as lost.
    static constexpr std::chrono::minutes lossDelay{1};

    explicit TrayStateTracker(
        std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());
    TrayStateTracker(const TrayStateTracker&) = delete;
    TrayStateTracker& operator=(const TrayStateTracker&) = delete;

    // Told on each change of state.
    std::function<void(TrayState)> onStateChanged;
    // Told when the server connection has been down for lossDelay, and when it is back after that.
    std::function<void()> onServerLost;
    std::function<void()> onServerBack;

    void setSignedOut();
    // Signed in, before the first connection picture: connecting.
    void setSignedIn();
    // The latest connection picture of the signed-in employee.
    void update(const domain::DeviceConnectionData& data);

    [[nodiscard]] TrayState state() const { return _state; }

private:
    void setState(TrayState state);
    void onLossDelayPassed();

    std::shared_ptr<const core::Clock> _clock;
    TrayState _state = TrayState::signedOut;
    std::unique_ptr<core::Clock::Timer> _lossTimer;
    // The loss was told, and its end is to be told.
    bool _lost = false;
};

}  // namespace velmo::app
