// Updates as the start sequence sees them: whether they apply here, set up, check now.
#pragma once

#include <QCoroTask>

namespace velmo::core {

class AppAutoUpdateRepository {
public:
    virtual ~AppAutoUpdateRepository() = default;

    [[nodiscard]] virtual bool isAutoUpdateSupported() const = 0;
    virtual QCoro::Task<void> setUpAutoUpdate() = 0;
    virtual QCoro::Task<void> checkUpdate() = 0;
};

}  // namespace velmo::core
