// Draws one connection picture: the headline, the indicator and, once there is something to
// show, the IP and location card.
#pragma once

#include "domain/connection/models/device_connection_data.h"

#include <QWidget>

namespace velmo::pages {

class ConnectionDataWidget;
class ConnectionIndicator;
class ConnectionStatusWidget;

class GeneralContent final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralContent(QWidget* parent = nullptr);
    void render(const domain::DeviceConnectionData& data);

private:
    ConnectionStatusWidget* _status;
    ConnectionIndicator* _indicator;
    ConnectionDataWidget* _card;
};

}  // namespace velmo::pages
