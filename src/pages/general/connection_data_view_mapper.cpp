#include "pages/general/connection_data_view_mapper.h"

using namespace Qt::StringLiterals;

namespace velmo::pages {

using domain::ServerConnectionStatus;

QString ConnectionDataViewMapper::statusLocalKey(const domain::DeviceConnectionData& data) {
    if (data.hasNoInternetConnection()) {
        return u"generalScreen.internetConnectionNone"_s;
    }
    if (data.serverStatus == ServerConnectionStatus::disconnected) {
        return u"generalScreen.noServerConnection"_s;
    }
    if (data.isTryingToConnectToServer()) {
        return u"generalScreen.connectingToTheServer"_s;
    }
    return u"generalScreen.connectedToTheServer"_s;
}

QString ConnectionDataViewMapper::internetConnectionLocalKey(
    const domain::DeviceConnectionData& data) {
    return data.hasNoInternetConnection() ? u"generalScreen.internedNotConnected"_s
                                          : u"generalScreen.internedConnected"_s;
}

QColor ConnectionDataViewMapper::color(const domain::DeviceConnectionData& data,
                                       const theme::AppColorsTheme& palette) {
    if (data.hasNoInternetConnection() ||
        data.serverStatus == ServerConnectionStatus::disconnected ||
        data.isTryingToConnectToServer()) {
        return palette.accent();
    }
    if (data.isLoadingData()) {
        return palette.tertiaryInterface();
    }
    return palette.success();
}

}  // namespace velmo::pages
