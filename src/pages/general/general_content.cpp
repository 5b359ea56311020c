#include "pages/general/general_content.h"

#include "core/localization/app_localization.h"
#include "pages/general/connection_data_view_mapper.h"
#include "pages/general/widgets/connection_data_widget.h"
#include "pages/general/widgets/connection_indicator.h"
#include "pages/general/widgets/connection_status_widget.h"
#include "pages/general/widgets/retry_line.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"

#include <QLocale>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmo::pages {

GeneralContent::GeneralContent(QWidget* parent)
    : QWidget(parent),
      _status(new ConnectionStatusWidget(this)),
      _retry(new RetryLine(this)),
      _indicator(new ConnectionIndicator(this)),
      _card(new ConnectionDataWidget(this)) {
    setObjectName(u"generalContent"_s);
    // The card's place stays reserved so the headline and the disc don't jump when it comes.
    QSizePolicy cardPolicy = _card->sizePolicy();
    cardPolicy.setRetainSizeWhenHidden(true);
    _card->setSizePolicy(cardPolicy);
    // So does the countdown's line under the headline.
    QSizePolicy retryPolicy = _retry->sizePolicy();
    retryPolicy.setRetainSizeWhenHidden(true);
    _retry->setSizePolicy(retryPolicy);
    _retry->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::spacing::xxl, theme::spacing::xxl, theme::spacing::xxl,
                               theme::spacing::xxl);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(_status);
    layout->addSpacing(theme::spacing::xs);
    layout->addWidget(_retry);
    layout->addSpacing(theme::spacing::ml);
    layout->addWidget(_indicator, 0, Qt::AlignHCenter);
    layout->addSpacing(theme::spacing::l);
    layout->addWidget(_card, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void GeneralContent::setOnRetryNow(std::function<void()> onRetryNow) {
    _retry->setOnRetryNow(std::move(onRetryNow));
}

void GeneralContent::render(const domain::DeviceConnectionData& data,
                            const std::optional<LastKnownConnection>& lastKnown) {
    using core::AppLocalization;
    _status->render(AppLocalization::translate(ConnectionDataViewMapper::statusLocalKey(data)),
                    data.isTryingToConnectToServer());
    _indicator->render(
        ConnectionDataViewMapper::color(data, theme::colors()),
        AppLocalization::translate(ConnectionDataViewMapper::internetConnectionLocalKey(data)),
        data.isLoadingData());
    if (data.canRetryNow()) {
        _retry->render(data.retryInSeconds);
    }
    _retry->setVisible(data.canRetryNow());

    // Current only while connected with a network; otherwise whatever was last seen, as such
    // (also while connecting again, so the card does not come and go with each attempt).
    const bool current = data.serverStatus == domain::ServerConnectionStatus::connected &&
                         !data.hasNoInternetConnection() && data.connectionData;
    if (current) {
        _card->render(data.connectionData);
    } else if (lastKnown) {
        _card->render(lastKnown->data,
                      AppLocalization::translate("generalScreen.lastKnown")
                          .arg(QLocale().toString(lastKnown->at.toLocalTime().time(), u"HH:mm"_s)));
    }
    _card->setVisible(current || lastKnown.has_value());
}

}  // namespace velmo::pages
