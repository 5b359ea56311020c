// What the updater shows when it finds a newer release; the window itself lives in the UI layers.
#pragma once

#include "core/auto_update/appcast/appcast.h"

namespace velmo::core {

class UpdatePrompt {
public:
    virtual ~UpdatePrompt() = default;
    // Offers `release` to the employee without blocking the caller.
    virtual void showUpdate(const AppcastRelease& release, const QString& currentVersion) = 0;
};

}  // namespace velmo::core
