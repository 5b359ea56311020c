#include "app/tray/tray_state.h"

#include "core/localization/app_localization.h"

namespace velmo::app {

using namespace Qt::StringLiterals;

QString trayToolTip(TrayState state) {
    switch (state) {
        case TrayState::signedOut:
            return core::AppLocalization::translate("tray.signedOut");
        case TrayState::connecting:
            return core::AppLocalization::translate("tray.connecting");
        case TrayState::connected:
            return core::AppLocalization::translate("tray.connected");
        case TrayState::noInternet:
            return core::AppLocalization::translate("tray.noInternet");
        case TrayState::noServer:
            return core::AppLocalization::translate("tray.noServer");
    }
    return {};
}

QString trayStateName(TrayState state) {
    switch (state) {
        case TrayState::signedOut:
            return u"signed-out"_s;
        case TrayState::connecting:
            return u"connecting"_s;
        case TrayState::connected:
            return u"connected"_s;
        case TrayState::noInternet:
            return u"no-internet"_s;
        case TrayState::noServer:
            return u"no-server"_s;
    }
    return {};
}

TrayStateTracker::TrayStateTracker(std::shared_ptr<const core::Clock> clock)
    : _clock(std::move(clock)) {}

void TrayStateTracker::setSignedOut() {
    _lossTimer.reset();
    _lost = false;
    setState(TrayState::signedOut);
}

void TrayStateTracker::setSignedIn() {
    if (_state == TrayState::signedOut) {
        update({core::ConnectivityReading::other, domain::ServerConnectionStatus::connecting, {}});
    }
}

void TrayStateTracker::update(const domain::DeviceConnectionData& data) {
    if (data.hasNoInternetConnection()) {
        // Without a network the server is out of reach for a reason the employee can see; the
        // wait for a loss starts again once there is one.
        _lossTimer.reset();
        setState(TrayState::noInternet);
        return;
    }
    if (data.serverStatus == domain::ServerConnectionStatus::connected) {
        _lossTimer.reset();
        setState(TrayState::connected);
        if (_lost) {
            _lost = false;
            if (onServerBack) {
                onServerBack();
            }
        }
        return;
    }
    if (_lost) {
        setState(TrayState::noServer);
        return;
    }
    if (!_lossTimer) {
        _lossTimer = _clock->startTimer(lossDelay, [this] { onLossDelayPassed(); });
    }
    setState(TrayState::connecting);
}

void TrayStateTracker::onLossDelayPassed() {
    // The fired timer stays until the next change resets it; it is not destroyed from inside its
    // own callback.
    _lost = true;
    setState(TrayState::noServer);
    if (onServerLost) {
        onServerLost();
    }
}

void TrayStateTracker::setState(TrayState state) {
    if (state == _state) {
        return;
    }
    _state = state;
    if (onStateChanged) {
        onStateChanged(state);
    }
}

}  // namespace velmo::app
