// Points the updater at the feed and asks it to check.
#pragma once

#include <QCoroTask>
#include <QString>

namespace velmo::core {

class AutoUpdateProvider {
public:
    virtual ~AutoUpdateProvider() = default;

    // Base address of the feed folder; empty turns updates off.
    [[nodiscard]] virtual QString feedBaseUrl() const = 0;
    virtual QCoro::Task<void> setUpAutoUpdate() = 0;
    virtual QCoro::Task<void> checkUpdate() = 0;
};

}  // namespace velmo::core
