// The one place where raw failures (transport, HTTP status, backend exceptions, decoding) become
// application exceptions. Provider guards hand every failure to handleError.
#pragma once

#include "core/exception/app_exception.h"
#include "core/managers/internet_connection_manager.h"
#include "data/exception/layer_error_handler.h"

#include <exception>
#include <memory>
#include <vector>

namespace velmo::data {

class ErrorHandler final {
public:
    explicit ErrorHandler(
        std::shared_ptr<core::InternetConnectionManager> internetConnectionManager);

    // Never returns: throws the application exception chosen for `error`, through the most
    // recently added layer handler when there is one.
    [[noreturn]] void handleError(std::exception_ptr error) const;

    void addLayerHandler(std::shared_ptr<LayerErrorHandler> handler);
    template <class T>
    void removeLayerHandler() {
        std::erase_if(_layerHandlers, [](const std::shared_ptr<LayerErrorHandler>& handler) {
            return dynamic_cast<const T*>(handler.get()) != nullptr;
        });
    }
    [[nodiscard]] const std::vector<std::shared_ptr<LayerErrorHandler>>& layerHandlers() const {
        return _layerHandlers;
    }

    // The application exception for `error`, without throwing it.
    [[nodiscard]] std::shared_ptr<const core::AppException> map(std::exception_ptr error) const;

private:
    std::shared_ptr<core::InternetConnectionManager> _internetConnectionManager;
    std::vector<std::shared_ptr<LayerErrorHandler>> _layerHandlers;
};

}  // namespace velmo::data
