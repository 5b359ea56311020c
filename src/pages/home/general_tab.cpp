#include "pages/home/general_tab.h"

#include "core/di/service_locator.h"
#include "domain/connection/use_cases/observe_connection_data_use_case.h"
#include "pages/general/bloc/general_bloc.h"
#include "pages/general/general_screen.h"

namespace velmo::pages {

// Built once per home page and kept while the employee visits other tabs, so its state
// container (and the streaming connection it watches) survives tab switches.
QWidget* buildGeneralTab(QWidget* parent) {
    auto& locator = core::getIt();
    std::shared_ptr<GeneralBloc::RetryUseCase> retry;
    if (locator.isRegistered<domain::RetryConnectionUseCase>()) {
        retry = locator.get<domain::RetryConnectionUseCase>();
    }
    auto bloc =
        GeneralBloc::create(locator.get<domain::ObserveConnectionDataUseCase>(), std::move(retry));
    auto* page = new GeneralScreen(std::move(bloc), parent);
    page->setObjectName(QStringLiteral("generalTab"));
    return page;
}

}  // namespace velmo::pages
