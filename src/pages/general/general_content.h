// Draws one connection picture: the headline (with the retry countdown while waiting to retry),
// the indicator and, once there is something to show, the IP and location card: the current
// report while connected, else the last known one, marked as such.
#pragma once

#include "domain/connection/models/device_connection_data.h"
#include "pages/general/bloc/general_bloc.h"

#include <functional>
#include <optional>

#include <QWidget>

namespace velmo::pages {

class ConnectionDataWidget;
class ConnectionIndicator;
class ConnectionStatusWidget;
class RetryLine;

class GeneralContent final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralContent(QWidget* parent = nullptr);
    void render(const domain::DeviceConnectionData& data,
                const std::optional<LastKnownConnection>& lastKnown = std::nullopt);
    // Told when the employee asks to retry the connection now.
    void setOnRetryNow(std::function<void()> onRetryNow);

private:
    ConnectionStatusWidget* _status;
    RetryLine* _retry;
    ConnectionIndicator* _indicator;
    ConnectionDataWidget* _card;
};

}  // namespace velmo::pages
