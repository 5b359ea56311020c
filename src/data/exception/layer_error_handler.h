// A reaction of a dependency scope to mapped failures. It sees the application exception and
// ends by throwing that same exception.
#pragma once

#include "core/exception/app_exception.h"

namespace velmo::data {

class LayerErrorHandler {
public:
    virtual ~LayerErrorHandler() = default;
    [[noreturn]] virtual void proceedError(const core::AppException& exception) = 0;
};

}  // namespace velmo::data
