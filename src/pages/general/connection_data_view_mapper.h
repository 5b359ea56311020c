// What the General page makes of the connection picture: headline, caption and ring colour.
#pragma once

#include "domain/connection/models/device_connection_data.h"
#include "theme/app_colors.h"

#include <QColor>
#include <QString>

namespace velmo::pages {

struct ConnectionDataViewMapper {
    [[nodiscard]] static QString statusLocalKey(const domain::DeviceConnectionData& data);
    [[nodiscard]] static QString internetConnectionLocalKey(
        const domain::DeviceConnectionData& data);
    [[nodiscard]] static QColor color(const domain::DeviceConnectionData& data,
                                      const theme::AppColorsTheme& palette);
};

}  // namespace velmo::pages
