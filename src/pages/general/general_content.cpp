#include "pages/general/general_content.h"

#include "core/localization/app_localization.h"
#include "pages/general/connection_data_view_mapper.h"
#include "pages/general/widgets/connection_data_widget.h"
#include "pages/general/widgets/connection_indicator.h"
#include "pages/general/widgets/connection_status_widget.h"
#include "theme/app_theme.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmo::pages {

GeneralContent::GeneralContent(QWidget* parent)
    : QWidget(parent),
      _status(new ConnectionStatusWidget(this)),
      _indicator(new ConnectionIndicator(this)),
      _card(new ConnectionDataWidget(this)) {
    setObjectName(u"generalContent"_s);
    // The card's place stays reserved so the headline and the disc don't jump when it comes.
    QSizePolicy cardPolicy = _card->sizePolicy();
    cardPolicy.setRetainSizeWhenHidden(true);
    _card->setSizePolicy(cardPolicy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(_status);
    layout->addSpacing(20);
    layout->addWidget(_indicator, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(_card, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void GeneralContent::render(const domain::DeviceConnectionData& data) {
    using core::AppLocalization;
    _status->render(AppLocalization::translate(ConnectionDataViewMapper::statusLocalKey(data)),
                    data.isTryingToConnectToServer());
    _indicator->render(
        ConnectionDataViewMapper::color(data, theme::colors()),
        AppLocalization::translate(ConnectionDataViewMapper::internetConnectionLocalKey(data)),
        data.isLoadingData());
    const bool showCard = !data.isTryingToConnectToServer() && !data.isLoadingData();
    _card->render(data.connectionData);
    _card->setVisible(showCard);
}

}  // namespace velmo::pages
