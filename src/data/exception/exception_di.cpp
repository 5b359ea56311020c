#include "data/exception/exception_di.h"

namespace velmo::data {

void ExceptionDI::setupPreAuth() {
    auto& locator = core::getIt();
    locator.registerSingleton<ErrorHandler>(
        std::make_shared<ErrorHandler>(locator.get<core::InternetConnectionManager>()));
}

}  // namespace velmo::data
