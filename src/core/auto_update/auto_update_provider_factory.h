// Builds the update provider of this program.
#pragma once

#include "core/auto_update/auto_update_provider.h"

#include <memory>

namespace velmo::core {

class AutoUpdateProviderFactory final {
public:
    // A SparkleAutoUpdateProviderImpl over our appcast updater, which offers releases through
    // the UpdatePrompt registered in the service locator (if any) at the time it finds one.
    [[nodiscard]] static std::shared_ptr<AutoUpdateProvider> buildProvider(
        const QString& feedBaseUrl);
};

}  // namespace velmo::core
